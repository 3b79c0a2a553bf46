#pragma once

#include <optional>
#include <string>

#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "V3E8Vadazoz/engine/SnifferManager.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"
#include "toolkit/FinderWebViewDelegate.h"

class FinderWebView;

// Answers one finder tab's web view: every web address the page reports,
// asks for or is shown goes to the tab's detected streams; navigations get
// the tab's policy; load events keep the tab's manager current.
//
// WebKit waits for the policy answers, so they are given at once. Everything
// else lands on a later main-loop turn, where the page's title and address
// are read as they are by then (a finished page waits up to titleWait for
// its title); a pop-up's address, though, is reported at once, before it
// loads here. Only http and https addresses are reported.
//
// Main thread only. The manager, the blocker and the view outlive it; once
// the view is taken down, jobs still queued do nothing.
class SnifferTabCoordinator final : public FinderWebViewDelegate {
public:
  SnifferTabCoordinator(Scheduler& scheduler, SnifferManager& manager, const SnifferAdBlocker& adBlocker);
  ~SnifferTabCoordinator() override;
  SnifferTabCoordinator(const SnifferTabCoordinator&) = delete;
  SnifferTabCoordinator& operator=(const SnifferTabCoordinator&) = delete;

  // The view this coordinator answers, made after it.
  void setView(FinderWebView& view) { view_ = &view; }

  void resourceMessage(const FinderResourceMessage& message) override;
  FinderPolicyAnswer navigationPolicy(const FinderNavigationAction& action) override;
  FinderPolicyAnswer responsePolicy(const FinderNavigationResponse& response) override;
  FinderPolicyAnswer popupRequested(const std::string& url) override;
  void loadStarted() override;
  void loadFinished() override;
  void loadFailed(const FinderLoadFailure& failure) override;
  void titleChanged() override;

  // How long a finished page's update waits for a title WebKit has not told yet.
  static constexpr Scheduler::Duration titleWait{200};

private:
  struct Report {
    Url url;
    std::optional<std::string> contentType;
    // None: the page's title when the report is made.
    std::optional<std::string> name;
    bool consolidateByName = false;
  };

  // The address as a web address worth reporting, or none.
  static std::optional<Url> reportable(const std::string& address);
  void observe(const Report& report);
  void queue(Report report);
  struct LoadEvent {
    bool loading = false;
    // The view's title goes with the update.
    bool withTitle = false;
    bool clearsError = false;
    std::optional<std::string> error;
  };
  // Jobs still queued when the view is taken down, or the coordinator goes,
  // do nothing.
  bool isLive(const Lifetime::Token& token) const;
  // The manager's update with the view's address (and title) as they are now.
  void apply(const LoadEvent& event);
  void applyPendingFinish();
  // Applies `event` on a later turn, after a finish still waiting for its title.
  void queueLoadEvent(LoadEvent event);
  std::optional<Url> viewUrl() const;

  Scheduler& scheduler_;
  SnifferManager& manager_;
  const SnifferAdBlocker& adBlocker_;
  FinderWebView* view_ = nullptr;
  bool finishPending_ = false;
  CancellableDelay finishWithoutTitle_;
  Lifetime lifetime_;
};
