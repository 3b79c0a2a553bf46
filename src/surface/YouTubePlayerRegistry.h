#pragma once

#include "surface/WebViewPlayerRegistry.h"

// Drives the YouTube page's player with its page scripts.
class YouTubePlayerRegistry final : public WebViewPlayerRegistry {
public:
  static YouTubePlayerRegistry& shared();

  void togglePlayback() override;
  void skip(double seconds) override;
  void setVolume(double volume) override;
  void setMuted(bool muted) override;
};
