/*
 * Runs a chain of timers in which each run looks for faces and then books the next one. Answers
 * come back through a lifetime token that setRunning() renews, so one from before a stop or
 * restart is dropped.
 */
#include "playback/SmartReframeTracker.h"

SmartReframeTracker::SmartReframeTracker(FaceSource& faces, std::function<double()> readPan,
                                         std::function<void(double)> applyPan, Scheduler& scheduler)
    : faces_(faces), readPan_(std::move(readPan)), applyPan_(std::move(applyPan)), scheduler_(scheduler) {}

SmartReframeTracker::~SmartReframeTracker() {
  timer_.cancel();
}

void SmartReframeTracker::setRunning(bool running) {
  timer_.cancel();
  lifetime_.renew();
  // A dropped answer no longer clears this flag; left set, it would make every later tick skip.
  lookPending_ = false;
  running_ = running;
  if (running_) scheduleTick();
}

void SmartReframeTracker::scheduleTick() {
  timer_ = scheduler_.schedule(SmartReframe::tickInterval, [this] {
    tick();
    scheduleTick();
  });
}

void SmartReframeTracker::tick() {
  if (lookPending_) return;
  lookPending_ = true;
  faces_.findFaces([this, token = lifetime_.token()](std::optional<std::vector<FaceBox>> faces) {
    if (!token) return;
    lookPending_ = false;
    if (!faces) return;  // no new frame: the pan stays
    applyPan_(SmartReframe::nextPan(readPan_(), *faces));
  });
}
