#include "playback/SmartReframeTracker.h"

SmartReframeTracker::SmartReframeTracker(FaceSource& faces, std::function<double()> readPan,
                                         std::function<void(double)> applyPan, Scheduler& scheduler)
    : faces_(faces), readPan_(std::move(readPan)), applyPan_(std::move(applyPan)), scheduler_(scheduler) {}

SmartReframeTracker::~SmartReframeTracker() {
  timer_.cancel();
  ++*generation_;
}

void SmartReframeTracker::setRunning(bool running) {
  timer_.cancel();
  ++*generation_;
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
  std::weak_ptr<int> generation = generation_;
  const int current = *generation_;
  faces_.findFaces([this, generation, current](std::optional<std::vector<FaceBox>> faces) {
    auto alive = generation.lock();
    if (!alive || *alive != current) return;
    lookPending_ = false;
    if (!faces) return;  // no new frame: the pan stays
    applyPan_(SmartReframe::nextPan(readPan_(), *faces));
  });
}
