#include "window/chrome/FullScreenChrome.h"

#include <chrono>

FullScreenChrome::FullScreenChrome(ObservableObject& owner, Services services)
    : isFullScreen(owner, false),
      controlsVisible(owner, false),
      titleBarHiddenForRecording(owner, false),
      model_(services.model),
      recorder_(services.recorder),
      window_(services.window),
      scheduler_(services.scheduler) {
  connections_.emplace_back(
      isFullScreen.signalChanged().connect([this](bool, bool fullScreen) { fullScreenDidChange(fullScreen); }));
  mouseMovedObserver_ = services.notifications.addObserver(
      NotificationName::playerMouseMoved, [this](const Notification& note) { mouseMoved(note.object); });
}

bool FullScreenChrome::controlsShown() const {
  return isFullScreen.get() && controlsVisible.get() && recorder_.state.get() == PlayerRecordingState::idle;
}

void FullScreenChrome::fullScreenDidChange(bool fullScreen) {
  // Full screen always starts, and ends, without the controls.
  controlsTransition_ = {};
  controlsVisible.set(false);
  if (fullScreen) {
    if (recorder_.state.get() != PlayerRecordingState::idle) setTitleBarHiddenForRecording(true);
  } else {
    controlsHideTask_.cancel();
    setTitleBarHiddenForRecording(false);
  }
}

void FullScreenChrome::showControls() {
  controlsHideDeadline_ = scheduler_.now() + controlsHideDelay;
  controlsTransition_ = controlsShowTransition;
  controlsVisible.set(true);
  // Pointer motion comes hundreds of times a second: the pending timer is
  // kept and runs on to the new deadline rather than being replaced.
  if (!controlsHideTask_.isPending())
    controlsHideTask_ = scheduler_.schedule(controlsHideDelay, [this] { controlsHideDue(); });
}

void FullScreenChrome::controlsHideDue() {
  const auto now = scheduler_.now();
  if (now < controlsHideDeadline_) {
    controlsHideTask_ = scheduler_.schedule(std::chrono::ceil<Scheduler::Duration>(controlsHideDeadline_ - now),
                                            [this] { controlsHideDue(); });
    return;
  }
  controlsTransition_ = controlsHideTransition;
  controlsVisible.set(false);
}

void FullScreenChrome::scheduleCursorHideIfNeeded(WindowPort::WindowId window) {
  if (!model_.isPlaying.get() || !window_.isPointerOverPlayer(window)) {
    cursorHideTask_ = {};
    return;
  }
  cursorHideDeadline_ = scheduler_.now() + cursorHideDelay;
  // A hide pending for another window is withdrawn; one for the same window
  // runs on to the new deadline.
  if (cursorHideTask_.isPending() && cursorHideWindow_ == window) return;
  cursorHideWindow_ = window;
  cursorHideTask_ = scheduler_.schedule(cursorHideDelay, [this] { cursorHideDue(); });
}

void FullScreenChrome::cursorHideDue() {
  const auto now = scheduler_.now();
  if (now < cursorHideDeadline_) {
    cursorHideTask_ = scheduler_.schedule(std::chrono::ceil<Scheduler::Duration>(cursorHideDeadline_ - now),
                                          [this] { cursorHideDue(); });
    return;
  }
  if (!model_.isPlaying.get() || window_.keyWindow() != cursorHideWindow_) return;
  if (!window_.isPointerOverPlayer(cursorHideWindow_)) return;
  window_.hideCursorUntilMouseMoves();
}

void FullScreenChrome::mouseMoved(WindowPort::WindowId window) {
  const WindowPort::WindowId keyWindow = window_.keyWindow();
  if (window && window == keyWindow) scheduleCursorHideIfNeeded(window);
  // The controls also come for a movement no window claims while none has
  // the keyboard focus.
  if (isFullScreen.get() && recorder_.state.get() == PlayerRecordingState::idle && window == keyWindow)
    showControls();
}

void FullScreenChrome::playingDidChange(bool playing) {
  // A cursor already hidden stays so until the pointer moves.
  if (const WindowPort::WindowId keyWindow = window_.keyWindow(); playing && keyWindow) {
    scheduleCursorHideIfNeeded(keyWindow);
  } else {
    cursorHideTask_ = {};
  }
}

void FullScreenChrome::recorderStateDidChange(PlayerRecordingState state) {
  if (state == PlayerRecordingState::idle) {
    setTitleBarHiddenForRecording(false);
    return;
  }
  // A recording must not picture the controls: they go at once.
  controlsHideTask_ = {};
  controlsTransition_ = {};
  controlsVisible.set(false);
  setTitleBarHiddenForRecording(true);
}

void FullScreenChrome::setTitleBarHiddenForRecording(bool hidden) {
  // Outside full screen the title bar always shows.
  if (hidden && !isFullScreen.get()) return;
  titleBarHiddenForRecording.set(hidden);
}
