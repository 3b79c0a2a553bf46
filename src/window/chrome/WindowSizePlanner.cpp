#include "window/chrome/WindowSizePlanner.h"

#include <algorithm>

WindowSizePlanner::InitialSize& WindowSizePlanner::InitialSize::process() {
  static InitialSize initialSize;
  return initialSize;
}

bool WindowSizePlanner::InitialSize::claim() {
  if (applied_) return false;
  applied_ = true;
  return true;
}

WindowSizePlan WindowSizePlanner::plan(SidebarVisibility sidebar, const WindowSizingState& window,
                                       InitialSize& initialSize) {
  WindowSizePlan plan;
  if (window.isInLiveResize) return plan;
  const bool withSidebar = sidebar == SidebarVisibility::shown;
  plan.minimumContentSize = withSidebar ? minimumWithSidebar : minimumWithoutSidebar;
  // The minimum alone would grow the content to 780 × 360 only.
  if (withSidebar && window.content.width < widthWithSidebar) {
    plan.contentSize = ContentSize{widthWithSidebar, std::max(window.content.height, lowestHeightWhenWidened)};
  }
  // The initial size wins over the widening of the same configuration.
  if (initialSize.claim()) plan.contentSize = initialContentSize;
  return plan;
}
