#pragma once

#include <memory>

#include "V3E8Vadazoz/engine/SnifferManager.h"
#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"
#include "V3E8Vadazoz/engine/SnifferVisitRecorder.h"
#include "V3E8Vadazoz/ui/SnifferWebServices.h"
#include "platform/Scheduler.h"

class FinderWebView;
class SnifferTabCoordinator;
class SnifferTabPage;

// One stream-finder tab: its browser state (the manager, with the tab's
// detected streams), its web view, and what joins the two. The view is
// registered with the ad blocker and the proxy for the tab's life. Making a
// tab loads WebKit if nothing has (see FinderWebView::prepareEngine).
//
// Taking the tab down (takeDown(), or the destructor) stops its load, cuts
// the view from everything that could still call into the tab, then leaves
// the ad blocker and the proxy; the page is not shown any more and reports
// nothing after that.
//
// Main thread only. The services must outlive the tab; the view must be out
// of its parent by the time the tab goes.
class SnifferTab {
public:
  SnifferTab(Scheduler& scheduler, SnifferVisitRecorder& visits,
             SnifferWebServices& services = SnifferWebServices::shared());
  ~SnifferTab();
  SnifferTab(const SnifferTab&) = delete;
  SnifferTab& operator=(const SnifferTab&) = delete;

  SnifferManager& manager() { return manager_; }
  SnifferNetworkMonitor& networkMonitor() { return manager_.networkMonitor(); }
  // The widget to place in the tab's view.
  FinderWebView& webView() { return *view_; }

  void takeDown();
  bool isTakenDown() const { return takenDown_; }

private:
  SnifferWebServices& services_;
  SnifferManager manager_;
  std::unique_ptr<SnifferTabCoordinator> coordinator_;
  std::unique_ptr<FinderWebView> view_;
  std::shared_ptr<SnifferTabPage> page_;
  bool takenDown_ = false;
};
