#include "surface/OKVideoPlayerRegistry.h"

#include "platform/Scheduler.h"
#include "platform/Text.h"
#include "surface/YouTubeHostingView.h"

OKVideoPlayerRegistry& OKVideoPlayerRegistry::shared() {
  static OKVideoPlayerRegistry registry;
  return registry;
}

void OKVideoPlayerRegistry::togglePlayback() { evaluate("var v=document.querySelector('video'); if(v){v.paused?v.play():v.pause();}"); }

void OKVideoPlayerRegistry::skip(double seconds) {
  evaluate("var v=document.querySelector('video'); if(v){v.currentTime=Math.max(0,v.currentTime+(" + Text::formatNumber(seconds) + "));}");
}

void OKVideoPlayerRegistry::setVolume(double volume) {
  evaluate("var v=document.querySelector('video'); if(v){v.muted=false;v.volume=" + Text::formatNumber(volume) + ";}");
}

void OKVideoPlayerRegistry::setMuted(bool muted) {
  evaluate(std::string("var v=document.querySelector('video'); if(v){v.muted=") + (muted ? "true" : "false") + ";}");
}

void OKVideoPlayerRegistry::evaluate(std::string script) {
  // Always later, even on the main thread; by then the view may be gone or
  // replaced, and the script goes to whichever is registered.
  Scheduler::main().post([this, script = std::move(script)] {
    if (webView_) webView_->runScript(script);
  });
}
