#pragma once

#include <functional>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "playback/FaceSource.h"

// The Smart Reframe tick: every 0.45 s, one look for faces and an eased pan.
// A tick whose look has not answered yet is skipped, so exactly one look is
// ever under way. Main thread only.
class SmartReframeTracker {
public:
  // `readPan` and `applyPan` reach the view's pan.
  SmartReframeTracker(FaceSource& faces, std::function<double()> readPan, std::function<void(double)> applyPan,
                      Scheduler& scheduler = Scheduler::main());
  ~SmartReframeTracker();

  // Starts the repeating tick (the first one 0.45 s from now), or stops it.
  void setRunning(bool running);
  bool isRunning() const { return running_; }

private:
  void scheduleTick();
  void tick();

  FaceSource& faces_;
  std::function<double()> readPan_;
  std::function<void(double)> applyPan_;
  Scheduler& scheduler_;
  Scheduler::Job timer_;
  bool running_ = false;
  bool lookPending_ = false;
  // Renewed on every stop and restart: answers of a look started before are dropped.
  Lifetime lifetime_;
};
