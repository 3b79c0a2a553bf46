/*
 * Joins a tab's coordinator, web view and page, and parts them again in the reverse order. Each is
 * built on the one before it, and the page is what the ad blocker, the proxy and the manager are
 * given.
 */
#include "V3E8Vadazoz/ui/SnifferTab.h"

#include "V3E8Vadazoz/ui/SnifferTabCoordinator.h"
#include "V3E8Vadazoz/ui/SnifferTabPage.h"
#include "toolkit/FinderContentRules.h"
#include "toolkit/FinderWebView.h"

SnifferTab::SnifferTab(Scheduler& scheduler, SnifferVisitRecorder& visits, SnifferWebServices& services)
    : services_(services),
      manager_(SnifferManager::Services{scheduler, visits}),
      coordinator_(std::make_unique<SnifferTabCoordinator>(scheduler, manager_, services.adBlocker())) {
  auto& adBlocker = services_.adBlocker();
  view_ = std::make_unique<FinderWebView>(*coordinator_, adBlocker.isEnabled.get());
  // The view needed the coordinator in order to be made, so the coordinator can learn of its view
  // only now.
  coordinator_->setView(*view_);
  page_ = std::make_shared<SnifferTabPage>(*view_, services_);
  FinderContentRules::shared().registerView(*view_);
  adBlocker.registerAndApply(page_);
  services_.proxy().registerWebView(page_);
  manager_.setWebPage(page_);
}

SnifferTab::~SnifferTab() {
  takeDown();
  page_.reset();
  view_.reset();
  coordinator_.reset();
}

void SnifferTab::takeDown() {
  if (takenDown_) return;
  // Set before the work, so the destructor's call after an explicit takeDown() does nothing.
  takenDown_ = true;
  view_->stopLoading();
  // Disconnects WebKit's handlers and the page's message handler: from here
  // on nothing reaches the coordinator.
  view_->takeDown();
  FinderContentRules::shared().unregisterView(*view_);
  services_.adBlocker().unregister(*page_);
  services_.proxy().unregisterWebView(*page_);
}
