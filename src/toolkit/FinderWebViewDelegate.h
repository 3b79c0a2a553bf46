#pragma once

#include <optional>
#include <string>

// What a finder web view asks and tells the one who owns its tab, in plain
// C++ (no WebKit or GTK type), so the finder's models can answer it through
// an adapter of their own. Every text comes from a page and is outside input.
//
// Called on the main loop, from within WebKit's signal: the delegate answers
// before it returns and never destroys the view from a call. After the view's
// takeDown() nothing is called any more.

// A resource address the page's detection script posted: either a record
// {url, title?, selected?} or a bare address string.
struct FinderResourceMessage {
  // As the page resolved it; not empty, at most 8 KB. Its scheme is the
  // page's choice: keep only the ones you serve.
  std::string url;
  // Present only when the page sent a string.
  std::optional<std::string> title;
  // True only when the page sent the boolean true.
  bool selected = false;
};

enum class FinderNavigationType { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

// A navigation the page or the user starts.
struct FinderNavigationAction {
  // Never empty: an action without an address is let through unasked.
  std::string url;
  FinderNavigationType type = FinderNavigationType::other;
  // The request names no frame to load into (a pop-up, a target=_blank link).
  bool isNewWindow = false;
};

// A response about to be shown.
struct FinderNavigationResponse {
  std::string url;
  // Without parameters, letter case as sent; empty when unknown.
  std::string mimeType;
  // The main frame's own document, not a frame's or a subresource's.
  bool isMainFrame = false;
};

enum class FinderPolicyAnswer {
  use,
  ignore,
  // Ignore the request and load its address in this view instead, which only
  // happens for http and https addresses: a page-supplied javascript: or file:
  // address loaded from here would run with the top page's rights.
  loadHere,
};

// Why a load ended without its page.
struct FinderLoadFailure {
  // The platform's own sentence, as it stands; none for a load that was
  // cancelled (stopped, replaced) or interrupted by a policy decision, which
  // no one needs to be told of.
  std::optional<std::string> message;
};

class FinderWebViewDelegate {
public:
  virtual ~FinderWebViewDelegate() = default;

  virtual void resourceMessage(const FinderResourceMessage& message) = 0;
  // Answered before WebKit goes on.
  virtual FinderPolicyAnswer navigationPolicy(const FinderNavigationAction& action) = 0;
  // Answered before WebKit goes on; loadHere counts as use.
  virtual FinderPolicyAnswer responsePolicy(const FinderNavigationResponse& response) = 0;
  // The page asked for a window of its own (window.open with a user gesture):
  // no second view is ever made. `url` is the requested address as it stands,
  // possibly empty; loadHere loads it in this view (http and https only),
  // anything else drops it.
  virtual FinderPolicyAnswer popupRequested(const std::string& url) = 0;

  // The main frame's load events. A failure is followed by no finished:
  // WebKit's own finish after it would show the previous page's address.
  virtual void loadStarted() = 0;
  virtual void loadFinished() = 0;
  virtual void loadFailed(const FinderLoadFailure& failure) = 0;
  // The main frame's title changed. WebKit often learns a page's title only
  // after telling of its finish.
  virtual void titleChanged() = 0;
};
