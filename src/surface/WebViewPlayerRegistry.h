#pragma once

#include <string>

#include "playback/WebPlayerRegistry.h"

class YouTubeHostingView;

// The web view now showing one service's player, through which the model's
// transport drives it. It never keeps the view alive: a view leaves the
// registry when it goes away, and only if it is still the one registered, so
// an older view never removes a newer one. Main thread only.
class WebViewPlayerRegistry : public WebPlayerRegistry {
public:
  // The registered view, or null.
  YouTubeHostingView* webView() const { return webView_; }
  void setWebView(YouTubeHostingView& view) { webView_ = &view; }
  void removeWebView(const YouTubeHostingView& view) {
    if (webView_ == &view) webView_ = nullptr;
  }

protected:
  // Runs `script` on the next main-loop turn in the view registered then.
  void evaluate(std::string script);

private:
  YouTubeHostingView* webView_ = nullptr;
};
