/*
 * Gives a video load its one width fit in two stages: update() tests the request and schedules a
 * job, and the job tests the window again, which may have changed during the delay. The load's ID
 * is recorded only when a fit goes ahead, so a later update can schedule one that the second test
 * turned away. The tests and the width arithmetic are static and work on their arguments alone.
 */
#include "window/chrome/WindowWidthFit.h"

#include <algorithm>
#include <cmath>

WindowWidthFit::Decision WindowWidthFit::decide(const Request& request,
                                                const std::optional<Uuid>& fittedMediaLoadID) {
  if (fittedMediaLoadID == request.mediaLoadID) return Decision::alreadyFitted;
  // An empty optional equals no ID, so an aspect without a load is turned away here too.
  if (request.videoAspectMediaLoadID != request.mediaLoadID) return Decision::aspectOfAnotherLoad;
  // NaN would pass the comparison with zero, hence the separate test for finite values.
  if (!std::isfinite(request.videoAspectRatio) || request.videoAspectRatio <= 0) return Decision::aspectUnknown;
  if (request.isFullScreen) return Decision::fullScreen;
  return Decision::scheduled;
}

WindowWidthFit::Check WindowWidthFit::check(const std::optional<WindowSizingState>& window, const Uuid& mediaLoadID,
                                            const std::optional<Uuid>& fittedMediaLoadID) {
  if (!window) return Check::windowGone;
  if (fittedMediaLoadID == mediaLoadID) return Check::alreadyFitted;
  // The window manager ignores or undoes a resize of a maximised or tiled
  // window, and one during the user's own resize would fight the user.
  if (window->isInLiveResize || window->isFullScreen || window->isMaximized || window->isTiled) return Check::busy;
  if (!window->maximumContentWidth) return Check::noMonitor;
  return Check::fit;
}

int WindowWidthFit::fittedContentWidth(double aspect, int contentHeight, SidebarVisibility sidebar,
                                       int maximumContentWidth) {
  const bool withSidebar = sidebar == SidebarVisibility::shown;
  const double besideVideo = withSidebar ? sidebarWidth : 0;
  const double narrowest = withSidebar ? narrowestContentWithSidebar : narrowestContentWithoutSidebar;
  // Content 430 high leaves 396 for the video: at 16:9 that is 704 wide, or 950 with the sidebar.
  // The monitor's limit is applied last and wins even over the narrowest width.
  const double videoHeight = std::max(contentHeight - controlBarHeight, lowestVideoHeight);
  const double width = std::max(besideVideo + aspect * videoHeight, narrowest);
  // Clamped before rounding: a huge aspect must not overflow the conversion.
  return static_cast<int>(std::lround(std::min(width, static_cast<double>(maximumContentWidth))));
}

WindowWidthFit::WindowWidthFit(Scheduler& scheduler, WindowSizingPort& window)
    : scheduler_(scheduler), window_(window) {}

WindowWidthFit::Decision WindowWidthFit::update(const Request& request) {
  Request effective = request;
  if (!effective.isFullScreen) {
    const auto state = window_.sizingState();
    effective.isFullScreen = state && state->isFullScreen;
  }
  const Decision decision = decide(effective, fittedMediaLoadID_);
  // A request turned away leaves an earlier pending fit in place; runFit() makes its own checks.
  if (decision != Decision::scheduled) return decision;
  // Assigning the new job cancels the one it replaces.
  pendingFit_ = scheduler_.schedule(
      delay, [this, mediaLoadID = request.mediaLoadID, sidebar = request.sidebar, aspect = request.videoAspectRatio] {
        runFit(mediaLoadID, sidebar, aspect);
      });
  return decision;
}

void WindowWidthFit::runFit(const Uuid& mediaLoadID, SidebarVisibility sidebar, double aspect) {
  const auto state = window_.sizingState();
  if (check(state, mediaLoadID, fittedMediaLoadID_) != Check::fit) return;
  const int height = state->content.height > 0 ? state->content.height : contentHeightBeforeLayout;
  const int width = fittedContentWidth(aspect, height, sidebar, *state->maximumContentWidth);
  // Recorded before the resize, so an update that the resize brings about finds this load already
  // fitted.
  fittedMediaLoadID_ = mediaLoadID;
  window_.applyContentSize({width, height});
}
