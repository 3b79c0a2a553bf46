#include "surface/WebViewPlayerRegistry.h"

#include "platform/Scheduler.h"
#include "surface/YouTubeHostingView.h"

void WebViewPlayerRegistry::evaluate(std::string script) {
  // Always later, even on the main thread; by then the view may be gone or
  // replaced, and the script goes to whichever is registered.
  Scheduler::main().post([this, script = std::move(script)] {
    if (webView_) webView_->runScript(script);
  });
}
