/*
 * Turns the web view's callbacks into jobs that later main-loop turns apply to the manager and its
 * network monitor. Policy callbacks answer directly and leave behind only a report of the address.
 * One posted turn at a time drains the queue, with neighbouring reports sharing a change batch. A
 * finished load is not a job: finishPending_ holds it until the title, another load event or the
 * timer releases it.
 */
#include "V3E8Vadazoz/ui/SnifferTabCoordinator.h"

#include <utility>

#include "V3E8Vadazoz/engine/SnifferNavigationPolicy.h"
#include "platform/Text.h"
#include "toolkit/FinderWebView.h"

namespace {

FinderPolicyAnswer answer(SnifferNavigationPolicy::Decision decision) {
  switch (decision) {
    case SnifferNavigationPolicy::Decision::use: return FinderPolicyAnswer::use;
    case SnifferNavigationPolicy::Decision::ignore: return FinderPolicyAnswer::ignore;
    case SnifferNavigationPolicy::Decision::loadHere: return FinderPolicyAnswer::loadHere;
  }
  // Only a value outside the enum gets here, and it is refused.
  return FinderPolicyAnswer::ignore;
}

}  // namespace

SnifferTabCoordinator::SnifferTabCoordinator(Scheduler& scheduler, SnifferManager& manager,
                                             const SnifferAdBlocker& adBlocker)
    : scheduler_(scheduler), manager_(manager), adBlocker_(adBlocker), finishWithoutTitle_(scheduler) {}

SnifferTabCoordinator::~SnifferTabCoordinator() {
  // Posted turns hold a token of this lifetime; ending it makes them return before they touch a
  // coordinator that is gone.
  lifetime_.end();
  finishWithoutTitle_.cancel();
}

std::optional<Url> SnifferTabCoordinator::reportable(const std::string& address) {
  // Player, saved links and downloads take what is listed: a page must not
  // queue a local file or a player's own protocol behind them.
  if (address.empty() || address.size() > SnifferNetworkMonitor::longestAddress) return std::nullopt;
  // The length was checked first, so an overlong address is never parsed.
  auto url = Url::parse(address);
  if (!url || !url->isWebURL()) return std::nullopt;
  return url;
}

void SnifferTabCoordinator::observe(const Report& report) {
  const std::string name = report.name.value_or(manager_.pageTitle.get());
  SnifferNetworkMonitor::Report details;
  if (report.contentType) details.contentType = *report.contentType;
  details.displayName = name;
  details.consolidateByName = report.consolidateByName;
  manager_.networkMonitor().observe(report.url, details);
}

void SnifferTabCoordinator::queue(Job job) {
  jobs_.push_back(std::move(job));
  postJobs();
}

void SnifferTabCoordinator::postJobs() {
  if (jobsPosted_) return;
  jobsPosted_ = true;
  scheduler_.post([this, token = lifetime_.token()] {
    if (!token) return;
    // Cleared before the jobs run, so that runJobs(), or a handler it sets off, can post the next
    // turn.
    jobsPosted_ = false;
    if (!isLive(token)) {
      jobs_.clear();
      return;
    }
    runJobs();
  });
}

// Reports alone count towards the limit: 600 of them in the queue take three turns, of 256, 256
// and 88, while load events between them are free. The inner scope closes the last batch before
// another turn is posted.
void SnifferTabCoordinator::runJobs() {
  std::size_t reports = 0;
  {
    std::optional<SnifferNetworkMonitor::ChangeBatch> batch;
    while (!jobs_.empty() && reports < reportsPerTurn) {
      // What the handlers of a change or an update did may have taken the
      // view down.
      if (!view_ || view_->isTakenDown()) {
        jobs_.clear();
        return;
      }
      // Taken off the queue before it runs, since what it sets off may queue more jobs or end the
      // loop.
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      if (const auto* report = std::get_if<Report>(&job)) {
        if (!batch) batch.emplace(manager_.networkMonitor());
        observe(*report);
        ++reports;
        continue;
      }
      // The streams reported before a load event are shown before it.
      batch.reset();
      applyPendingFinish();
      // TitleKnown has no branch of its own: applying the waiting finish is all it asks for.
      if (const auto* event = std::get_if<LoadEvent>(&job)) apply(*event);
    }
  }
  if (!jobs_.empty()) postJobs();
}

std::optional<Url> SnifferTabCoordinator::viewUrl() const {
  if (!view_) return std::nullopt;
  const std::string address = view_->address();
  if (address.empty()) return std::nullopt;
  return Url::parse(address);
}

void SnifferTabCoordinator::resourceMessage(const FinderResourceMessage& message) {
  auto url = reportable(message.url);
  if (!url) return;
  std::optional<std::string> name;
  // A title of nothing but whitespace counts as none, which leaves the name to observe(); any
  // other is passed on untrimmed.
  if (message.title && !Text::trimmedWhitespaceAndNewlines(*message.title).empty()) name = message.title;
  queue(Report{std::move(*url), std::nullopt, std::move(name), message.selected});
}

FinderPolicyAnswer SnifferTabCoordinator::navigationPolicy(const FinderNavigationAction& action) {
  // Queued before the decision is made, so an address the policy refuses is reported too.
  if (auto url = reportable(action.url)) queue(Report{std::move(*url), std::nullopt, std::nullopt, false});
  const auto request = Url::parse(action.url);
  // Without a parsed address the policy has nothing to judge: a new window is refused, a
  // navigation in place goes ahead.
  if (!request) return action.isNewWindow ? FinderPolicyAnswer::ignore : FinderPolicyAnswer::use;
  const auto current = viewUrl();
  const std::string currentHost = current ? current->host().value_or("") : std::string();
  return answer(SnifferNavigationPolicy::decide(
      adBlocker_, currentHost,
      {*request, action.isNewWindow, action.type == FinderNavigationType::linkClicked}));
}

FinderPolicyAnswer SnifferTabCoordinator::responsePolicy(const FinderNavigationResponse& response) {
  if (auto url = reportable(response.url)) {
    std::optional<std::string> contentType;
    // An empty type stays none, so observe() leaves the details' own default in place.
    if (!response.mimeType.empty()) contentType = response.mimeType;
    queue(Report{std::move(*url), std::move(contentType), std::nullopt, false});
  }
  return FinderPolicyAnswer::use;
}

FinderPolicyAnswer SnifferTabCoordinator::popupRequested(const std::string& address) {
  // With the blocker on, the pop-up is neither loaded nor reported.
  if (adBlocker_.isEnabled.get()) return FinderPolicyAnswer::ignore;
  auto url = reportable(address);
  if (!url) return FinderPolicyAnswer::ignore;
  // This skips the queue, so the address may reach the streams ahead of reports still waiting
  // there.
  observe({*url, std::nullopt, std::nullopt, false});
  return FinderPolicyAnswer::loadHere;
}

bool SnifferTabCoordinator::isLive(const Lifetime::Token& token) const {
  return token && view_ && !view_->isTakenDown();
}

void SnifferTabCoordinator::apply(const LoadEvent& event) {
  if (event.clearsError) manager_.errorMessage.set(std::nullopt);
  SnifferManager::PageUpdate update{viewUrl(), event.loading, std::nullopt};
  if (event.withTitle) update.title = view_->title();
  manager_.update(update);
  // A load event without an error leaves errorMessage as it is; only clearsError empties it.
  if (event.error) manager_.errorMessage.set(event.error);
}

void SnifferTabCoordinator::applyPendingFinish() {
  if (!finishPending_) return;
  // The timer and a queued job can both get here for the same finish; dropping the flag first
  // makes the second one do nothing.
  finishPending_ = false;
  finishWithoutTitle_.cancel();
  apply({false, true, true, std::nullopt});
}

void SnifferTabCoordinator::loadStarted() { queue(LoadEvent{true, false, true, std::nullopt}); }

// WebKit often tells of the finish before it has the page's title, which the
// visit and the names of the page's streams need: the finish waits for the
// title a moment, and a page without one is finished without it. The next
// load event never waits.
void SnifferTabCoordinator::loadFinished() {
  finishPending_ = true;
  finishWithoutTitle_.start(titleWait, [this, token = lifetime_.token()] {
    if (isLive(token)) applyPendingFinish();
  });
  // If the title is already there, no change of it may follow, so the finish is released now
  // instead of after titleWait.
  if (!view_->title().empty()) titleChanged();
}

void SnifferTabCoordinator::titleChanged() {
  if (!finishPending_ || view_->title().empty()) return;
  // Only a marker is queued, so the finish takes its place behind the jobs already waiting instead
  // of overtaking them here.
  queue(TitleKnown{});
}

// A cancelled load comes without a message: it is still a visit, but no error.
void SnifferTabCoordinator::loadFailed(const FinderLoadFailure& failure) {
  queue(LoadEvent{false, false, false, failure.message});
}
