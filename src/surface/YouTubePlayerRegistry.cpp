#include "surface/YouTubePlayerRegistry.h"

#include "platform/Scheduler.h"
#include "platform/Text.h"
#include "surface/YouTubeHostingView.h"

YouTubePlayerRegistry& YouTubePlayerRegistry::shared() {
  static YouTubePlayerRegistry registry;
  return registry;
}

void YouTubePlayerRegistry::togglePlayback() { evaluate("nuvToggle();"); }

void YouTubePlayerRegistry::skip(double seconds) {
  evaluate("nuvSkip(" + Text::formatNumber(seconds) + ");");
}

void YouTubePlayerRegistry::setVolume(double volume) {
  evaluate("nuvSetVolume(" + Text::formatNumber(volume) + ");");
}

void YouTubePlayerRegistry::setMuted(bool muted) {
  evaluate(std::string("nuvSetMuted(") + (muted ? "true" : "false") + ");");
}

void YouTubePlayerRegistry::evaluate(std::string script) {
  // Always later, even on the main thread; by then the view may be gone or
  // replaced, and the script goes to whichever is registered.
  Scheduler::main().post([this, script = std::move(script)] {
    if (webView_) webView_->runScript(script);
  });
}
