/*
 * Turns each transport command into the text of a call to one of the page's nuv functions and
 * passes it to evaluate, which runs it a turn later in the view registered by then.
 */
#include "surface/YouTubePlayerRegistry.h"

#include "platform/Text.h"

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
