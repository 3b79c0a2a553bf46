#pragma once

#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "playback/PlayerModel.h"
#include "recording/PlayerRecordingController.h"
#include "window/Transition.h"
#include "window/WindowPort.h"

// The main window's chrome in full screen: the control bar over the picture,
// which comes with pointer motion and goes after a still spell or when a
// recording starts; the cursor over a playing video; and the title bar,
// hidden while a recording runs. Its published values belong to `owner`, so
// their changes coalesce with the rest of the window's.
//
// Main thread only. The owner tells it of the model's playing flag and the
// recorder's state, once per change, in the owner's reaction order.
class FullScreenChrome final {
public:
  struct Services {
    PlayerModel& model;
    PlayerRecordingController& recorder;
    WindowPort& window;
    NotificationCenter& notifications;
    Scheduler& scheduler;
  };

  // How long the controls stay after the last pointer movement, and the
  // cursor over a playing video.
  static constexpr Scheduler::Duration controlsHideDelay{2500};
  static constexpr Scheduler::Duration cursorHideDelay{2000};
  static constexpr Transition controlsShowTransition{std::chrono::milliseconds(120)};
  static constexpr Transition controlsHideTransition{std::chrono::milliseconds(200)};

  FullScreenChrome(ObservableObject& owner, Services services);
  FullScreenChrome(const FullScreenChrome&) = delete;
  FullScreenChrome& operator=(const FullScreenChrome&) = delete;

  // The main window is in, or is entering, full screen.
  Published<bool> isFullScreen;
  Published<bool> controlsVisible;
  // Only ever true in full screen.
  Published<bool> titleBarHiddenForRecording;

  // In full screen, wanted, and with the recorder idle.
  bool controlsShown() const;
  // The pace of the last change of controlsVisible; none for a change made
  // by entering or leaving full screen or by the recorder.
  Transition controlsTransition() const { return controlsTransition_; }

  // Shows the controls and pushes their hide to controlsHideDelay from now.
  // However often it is called, one timer is pending: it runs on to the
  // latest deadline.
  void showControls();
  // Withdraws a pending cursor hide and, while the model plays and the
  // pointer is over the player in `window`, arms one cursorHideDelay from
  // now; when it comes due, it hides the cursor only if playback goes on,
  // `window` is still the key window and the pointer still over the player.
  void scheduleCursorHideIfNeeded(WindowPort::WindowId window);

  void playingDidChange(bool playing);
  void recorderStateDidChange(PlayerRecordingState state);

private:
  void fullScreenDidChange(bool fullScreen);
  void mouseMoved(WindowPort::WindowId window);
  // Hiding takes effect only in full screen; showing always does.
  void setTitleBarHiddenForRecording(bool hidden);
  void controlsHideDue();
  void cursorHideDue();

  PlayerModel& model_;
  PlayerRecordingController& recorder_;
  WindowPort& window_;
  Scheduler& scheduler_;

  Transition controlsTransition_;
  Scheduler::Job controlsHideTask_;
  Scheduler::Job cursorHideTask_;
  // The pending hides come due at these times; a timer that fires earlier
  // waits on for the rest.
  Scheduler::TimePoint controlsHideDeadline_{};
  Scheduler::TimePoint cursorHideDeadline_{};
  WindowPort::WindowId cursorHideWindow_ = nullptr;
  std::vector<ScopedConnection> connections_;
  NotificationCenter::Token mouseMovedObserver_;
};
