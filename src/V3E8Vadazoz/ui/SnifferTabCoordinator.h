#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <variant>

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
// else lands on later main-loop turns, in the order the view told it, where
// the page's title and address are read as they are by then (a finished page
// waits up to titleWait for its title); a pop-up's address, though, is
// reported at once, before it loads here. Only http and https addresses are
// reported. The reports waiting reach the tab's streams together, at most
// reportsPerTurn in one turn, each run of them as one change of the list: a
// page that asks for thousands of addresses at once never holds the main
// loop for long, nor redraws the streams' pane once per address.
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
  // How many reports one main-loop turn takes in at most.
  static constexpr std::size_t reportsPerTurn = 256;

private:
  struct Report {
    Url url;
    std::optional<std::string> contentType;
    // None: the page's title when the report is made.
    std::optional<std::string> name;
    bool consolidateByName = false;
  };

  struct LoadEvent {
    bool loading = false;
    // The view's title goes with the update.
    bool withTitle = false;
    bool clearsError = false;
    std::optional<std::string> error;
  };
  // The title came: a finish waiting for it is applied.
  struct TitleKnown {};
  using Job = std::variant<Report, LoadEvent, TitleKnown>;

  // The address as a web address worth reporting, or none.
  static std::optional<Url> reportable(const std::string& address);
  void observe(const Report& report);
  // Runs `job` on a later turn, after those queued before it.
  void queue(Job job);
  void postJobs();
  void runJobs();
  // Jobs still queued when the view is taken down, or the coordinator goes,
  // do nothing.
  bool isLive(const Lifetime::Token& token) const;
  // The manager's update with the view's address (and title) as they are now.
  void apply(const LoadEvent& event);
  void applyPendingFinish();
  std::optional<Url> viewUrl() const;

  Scheduler& scheduler_;
  SnifferManager& manager_;
  const SnifferAdBlocker& adBlocker_;
  FinderWebView* view_ = nullptr;
  std::deque<Job> jobs_;
  bool jobsPosted_ = false;
  bool finishPending_ = false;
  CancellableDelay finishWithoutTitle_;
  Lifetime lifetime_;
};
