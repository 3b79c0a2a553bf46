#pragma once

#include <optional>

// A size of the window's content area in logical pixels: what lies below the
// header bar, without the window's frame.
struct ContentSize {
  int width = 0;
  int height = 0;

  bool operator==(const ContentSize&) const = default;
};

// Whether the main window shows its sidebar; it widens the content.
enum class SidebarVisibility { hidden, shown };

// What the sizing decisions need to know of the window now.
struct WindowSizingState {
  // The content's allocated size; 0 × 0 before the window is first laid out.
  ContentSize content;
  // The widest content whose window still fits the monitor the window is on;
  // none while the window is on no monitor (not shown yet).
  std::optional<int> maximumContentWidth;
  // Someone other than Velmora (the user, the window manager) resized the
  // window a moment ago and may still be at it.
  bool isInLiveResize = false;
  bool isFullScreen = false;
  bool isMaximized = false;
  // Snapped to an edge or a tile by the window manager, which then holds the
  // size itself.
  bool isTiled = false;
};

// The window as the sizing decisions see it: its state, and the two ways
// they change it. Main thread only.
class WindowSizingPort {
public:
  virtual ~WindowSizingPort() = default;

  // None once the window is gone.
  virtual std::optional<WindowSizingState> sizingState() const = 0;
  // Resizes the window so that its content gets `size`.
  virtual void applyContentSize(ContentSize size) = 0;
  // The content never gets smaller than `size`.
  virtual void applyMinimumContentSize(ContentSize size) = 0;
};
