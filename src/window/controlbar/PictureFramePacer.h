#pragma once

#include <functional>
#include <optional>

#include <sigc++/signal.h>

#include "platform/ScopedConnection.h"
#include "platform/Scheduler.h"

// Holds a change to what a control bar shows (its times, its knob) for the
// picture's next frame, so that GTK draws both in one frame of the window
// rather than the whole window again between two frames of the video.
//
// While no frames come (nothing followed, paused, sound only, a web player)
// a change applies at once; when the next frame is late, `longestWait` after
// the change. A newer change replaces one still held. Main thread only.
class PictureFramePacer {
public:
  // Longer than a frame of a 12 fps video, short enough to read as prompt.
  static constexpr Scheduler::Duration longestWait{100};

  explicit PictureFramePacer(Scheduler& scheduler = Scheduler::main()) : scheduler_(scheduler) {}
  PictureFramePacer(const PictureFramePacer&) = delete;
  PictureFramePacer& operator=(const PictureFramePacer&) = delete;

  // Paces with `frames`, emitted as each new frame of the picture is about
  // to be drawn. The signal's owner may go first only after the pacer.
  void follow(sigc::signal<void()>& frames);
  void apply(std::function<void()> change);

private:
  void frameArrived();
  void flush();

  Scheduler& scheduler_;
  std::optional<Scheduler::TimePoint> lastFrame_;
  std::function<void()> pending_;
  Scheduler::Job deadline_;
  ScopedConnection frames_;
};
