#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "toolkit/FinderWebViewDelegate.h"

namespace WebEngine {
class FinderView;
}  // namespace WebEngine

// One stream-finder tab's web view, filling this box. WebKit is loaded with
// the first one (see WebEngine.h); should it fail to load, the box stays
// empty, loads do nothing and the delegate hears nothing.
//
// Every frame of every document gets three scripts at its start: the
// detection script (posting each HLS playlist address the page requests,
// fetches, opens with XMLHttpRequest, observes as a resource or plays to
// `messageHandlerName`), the ad blocker's flag and the pop-up guard that reads
// it, and a relay that passes the media-pause messages on to frames of other
// sites. The user agent ends with " NUVV3E8Vadazoz/1.0"; media may start
// without a click; DNS prefetching is off. The view uses WebKit's default
// network session, so the finder's proxy applies to it.
//
// Take it down (takeDown(), or the destructor) before the delegate goes: it
// stops the load, disconnects every handler and unregisters the message
// handler, after which the delegate is never called.
//
// Main thread only.
class FinderWebView : public Gtk::Box {
public:
  using ScriptCompletion = std::function<void(std::optional<std::string>)>;

  static constexpr const char* messageHandlerName = "v3e8VadazozResource";

  // The one-line page script that sets the ad blocker's flag.
  static std::string adBlockerFlagScript(bool enabled);

  // Loads WebKit's module off the main loop (it maps a few hundred
  // libraries); `ready` runs on the main loop once it is loaded or could not
  // be. A view made before then loads it itself, on the main loop.
  static void prepareEngine(Scheduler& scheduler, std::function<void()> ready);

  FinderWebView(FinderWebViewDelegate& delegate, bool adBlockerEnabled);
  ~FinderWebView() override;
  FinderWebView(const FinderWebView&) = delete;
  FinderWebView& operator=(const FinderWebView&) = delete;

  void loadRequest(const std::string& address);
  // An empty page (about:blank).
  void loadBlank();
  void stopLoading();
  void reload();
  void goBack();
  void goForward();
  bool canGoBack() const;
  bool canGoForward() const;
  // The address and title shown now; empty when there is none.
  std::string address() const;
  std::string title() const;

  // Runs `script` in the main frame; its result and errors are ignored.
  void runScript(const std::string& script);
  // Runs `script` and hands its value as JSON to `completion` on the main
  // loop; dropped, uncalled, if the view goes first.
  void evaluateScript(const std::string& script, ScriptCompletion completion);

  // Documents that start from now on (a reload included) get this flag.
  void setAdBlockerFlag(bool enabled);

  void takeDown();
  bool isTakenDown() const { return takenDown_; }

private:
  friend class FinderContentRules;

  std::unique_ptr<WebEngine::FinderView> view_;
  bool takenDown_ = false;
  Lifetime lifetime_;
};
