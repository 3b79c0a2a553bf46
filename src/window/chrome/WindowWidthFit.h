#pragma once

#include <optional>

#include "platform/Scheduler.h"
#include "platform/Uuid.h"
#include "window/chrome/WindowSizingPort.h"

// Fits the main window's width to each new video, once per media load: the
// height stays, and the width becomes what the picture needs at that height
// beside the sidebar (if shown), above the control bar. The request waits
// 0.12 s, so that a burst of model changes makes one resize; a newer request
// replaces the pending one.
//
// update() is meant to run on every change of the model or the window, not
// only when its own inputs change: a fit skipped because the window was busy
// (resized by the user, full screen, maximised, tiled) is taken up by the
// next update after that ends.
//
// Main thread only. The scheduler and the port must outlive the object;
// destroying it cancels a pending fit.
class WindowWidthFit {
public:
  static constexpr Scheduler::Duration delay{120};
  // Taken off the content height: the control bar below the video.
  static constexpr int controlBarHeight = 34;
  static constexpr int lowestVideoHeight = 1;
  // Added to the picture's width while the sidebar is shown.
  static constexpr int sidebarWidth = 246;
  static constexpr int narrowestContentWithSidebar = 780;
  static constexpr int narrowestContentWithoutSidebar = 520;
  // The content height assumed before the content has been laid out.
  static constexpr int contentHeightBeforeLayout = 430;

  // The model's and the main window's state at one update.
  struct Request {
    Uuid mediaLoadID;
    // Width over height; 0 while not yet measured.
    double videoAspectRatio = 0;
    // The load that aspect belongs to.
    std::optional<Uuid> videoAspectMediaLoadID;
    SidebarVisibility sidebar = SidebarVisibility::hidden;
    // The main window's own full-screen state as its view knows it.
    bool isFullScreen = false;
  };

  // Why an update asked for no fit, in the order the conditions are tested,
  // or that it scheduled one.
  enum class Decision { alreadyFitted, aspectOfAnotherLoad, aspectUnknown, fullScreen, scheduled };
  static Decision decide(const Request& request, const std::optional<Uuid>& fittedMediaLoadID);

  // What a scheduled fit finds when its time comes. `busy` and `noMonitor`
  // record nothing, so a later update schedules the fit again.
  enum class Check { windowGone, alreadyFitted, busy, noMonitor, fit };
  static Check check(const std::optional<WindowSizingState>& window, const Uuid& mediaLoadID,
                     const std::optional<Uuid>& fittedMediaLoadID);

  // The content width for a picture of `aspect` in content `contentHeight`
  // high, in whole pixels, at most `maximumContentWidth`.
  static int fittedContentWidth(double aspect, int contentHeight, SidebarVisibility sidebar,
                                int maximumContentWidth);

  WindowWidthFit(Scheduler& scheduler, WindowSizingPort& window);
  WindowWidthFit(const WindowWidthFit&) = delete;
  WindowWidthFit& operator=(const WindowWidthFit&) = delete;

  // Schedules a fit when the request calls for one (see decide()); the
  // window's own full-screen state counts as well as the request's.
  Decision update(const Request& request);

  bool isFitPending() const { return pendingFit_.isPending(); }
  const std::optional<Uuid>& fittedMediaLoadID() const { return fittedMediaLoadID_; }

private:
  void runFit(const Uuid& mediaLoadID, SidebarVisibility sidebar, double aspect);

  Scheduler& scheduler_;
  WindowSizingPort& window_;
  std::optional<Uuid> fittedMediaLoadID_;
  // Cancelled by a newer request and by the destructor, so it never runs
  // after this object is gone.
  Scheduler::Job pendingFit_;
};
