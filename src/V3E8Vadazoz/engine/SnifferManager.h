#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"
#include "V3E8Vadazoz/engine/SnifferVisitRecorder.h"
#include "V3E8Vadazoz/engine/SnifferWebPage.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "platform/Url.h"

// The browser state of one finder tab: the address field's text, the page's
// title, back and forward, loading and the last error, the tab's detected
// streams, and the typed address that opens by itself. The tab's page is
// held weakly: what acts on it does so only while it is there, and the state
// changes in any case.
//
// Every change of `address`, the manager's own included, runs
// addressDidChange(); views only set it.
//
// Main thread only. The services must outlive the manager.
class SnifferManager final : public ObservableObject {
public:
  struct Services {
    Scheduler& scheduler;
    SnifferVisitRecorder& visits;
  };

  // How long a typed address waits, unchanged, before it opens by itself:
  // shorter once it has a scheme, since then it is most likely pasted.
  static constexpr Scheduler::Duration automaticNavigationDelayWithScheme{200};
  static constexpr Scheduler::Duration automaticNavigationDelay{450};
  // A load asked for by go() or navigate() that has not ended by then is
  // stopped.
  static constexpr Scheduler::Duration pageLoadLimit{60'000};
  static constexpr std::string_view invalidAddressMessage = "Enter a valid HTTP or HTTPS address.";
  static constexpr std::string_view pageLoadTimeoutMessage = "The page took too long to load.";

  // What the page reports of a navigation; each part is optional.
  struct PageUpdate {
    std::optional<Url> url = std::nullopt;
    std::optional<bool> loading = std::nullopt;
    std::optional<std::string> title = std::nullopt;
  };

  explicit SnifferManager(Services services);
  SnifferManager(const SnifferManager&) = delete;
  SnifferManager& operator=(const SnifferManager&) = delete;

  Published<std::string> address;
  // Kept until a non-blank title replaces it or clearAddress() empties it.
  Published<std::string> pageTitle;
  Published<bool> canGoBack;
  Published<bool> canGoForward;
  Published<bool> isLoading;
  Published<std::optional<std::string>> errorMessage;

  SnifferNetworkMonitor& networkMonitor() { return networkMonitor_; }
  // The tab's page, once its view exists; the back and forward flags follow
  // it at once.
  void setWebPage(std::weak_ptr<SnifferWebPage> page);

  // Return in the address field, or "Go": opens the field's text, with
  // "https://" in front when it names no scheme; anything but http or https
  // sets the error text and loads nothing.
  void go();
  // Opens `url` (a saved site, a new tab's address): http and https only.
  void navigate(const Url& url);
  // Stops the page, silences its media and shows a blank page with an empty
  // address.
  void clearAddress();
  // Schedules the opening of a typed http or https address whose host has a
  // dot and that the page does not show already, after the delay above; any
  // change first drops the one pending.
  void addressDidChange();
  void goBack();
  void goForward();
  void reload();
  // The tab is left or hidden: its media pauses.
  void pauseMedia();
  // A navigation started, finished, failed or was cancelled. Web addresses
  // show in the address field, a non-blank title replaces the page title,
  // and a load's end is recorded as a visit.
  void update(const PageUpdate& update);

  // The address as the field shows it: a root address without its final "/".
  static std::string displayAddress(const Url& url);
  // The text as an http or https address, "https://" put in front when it
  // names no scheme; nothing for empty text or another scheme.
  static std::optional<Url> normalizedURL(std::string_view text);

private:
  // Where the load the manager asked for stands.
  enum class TimedLoad { none, requested, started };

  // Puts the address in the field, then loads it.
  void showAndLoad(const Url& url);
  void load(const Url& url);
  void endTimedLoad();
  void loadTookTooLong();
  void refreshNavigationState();
  bool pageShows(const Url& url) const;
  void cancelAutomaticNavigation() { automaticNavigation_.cancel(); }

  Services services_;
  SnifferNetworkMonitor networkMonitor_;
  std::weak_ptr<SnifferWebPage> page_;
  CancellableDelay automaticNavigation_;
  CancellableDelay pageLoadTimer_;
  TimedLoad timedLoad_ = TimedLoad::none;
  std::vector<ScopedConnection> connections_;
};
