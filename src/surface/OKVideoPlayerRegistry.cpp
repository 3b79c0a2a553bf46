/*
 * Turns each transport command into a script for the page's first video element; a page without
 * one ignores it.
 */
#include "surface/OKVideoPlayerRegistry.h"

#include "platform/Text.h"

OKVideoPlayerRegistry& OKVideoPlayerRegistry::shared() {
  static OKVideoPlayerRegistry registry;
  return registry;
}

void OKVideoPlayerRegistry::togglePlayback() { evaluate("var v=document.querySelector('video'); if(v){v.paused?v.play():v.pause();}"); }

void OKVideoPlayerRegistry::skip(double seconds) {
  // Stops at the beginning: skipping -10 from second 4 gives 0, not -6.
  evaluate("var v=document.querySelector('video'); if(v){v.currentTime=Math.max(0,v.currentTime+(" + Text::formatNumber(seconds) + "));}");
}

void OKVideoPlayerRegistry::setVolume(double volume) {
  // Unmutes too, so a volume chosen while muted is heard.
  evaluate("var v=document.querySelector('video'); if(v){v.muted=false;v.volume=" + Text::formatNumber(volume) + ";}");
}

void OKVideoPlayerRegistry::setMuted(bool muted) {
  evaluate(std::string("var v=document.querySelector('video'); if(v){v.muted=") + (muted ? "true" : "false") + ";}");
}
