#pragma once

#include <optional>

#include "window/chrome/WindowSizingPort.h"

// What the main window's size should become at one configuration.
struct WindowSizePlan {
  std::optional<ContentSize> minimumContentSize;
  std::optional<ContentSize> contentSize;

  bool operator==(const WindowSizePlan&) const = default;
};

// The main window's size rules apart from the width fit: the minimum content
// size follows the sidebar, showing the sidebar widens narrow content, and
// the first window of the process opens at 700 × 430. Nothing changes while
// someone else is resizing the window. Display-free; the window applies the
// plan.
class WindowSizePlanner {
public:
  static constexpr ContentSize minimumWithSidebar{780, 360};
  static constexpr ContentSize minimumWithoutSidebar{520, 360};
  // Showing the sidebar widens content narrower than this to this, and makes
  // it at least lowestHeightWhenWidened high.
  static constexpr int widthWithSidebar = 780;
  static constexpr int lowestHeightWhenWidened = 430;
  static constexpr ContentSize initialContentSize{700, 430};

  // Whether the initial size has been given: once per process, to the first
  // window configured outside a resize. A window opened later keeps the size
  // it opens with. Main thread only.
  class InitialSize {
  public:
    // The process's own.
    static InitialSize& process();
    // True the first time only.
    bool claim();

  private:
    bool applied_ = false;
  };

  static WindowSizePlan plan(SidebarVisibility sidebar, const WindowSizingState& window,
                             InitialSize& initialSize = InitialSize::process());
};
