#pragma once

#include "surface/WebViewPlayerRegistry.h"

// Drives the OK video page's player with its page scripts.
class OKVideoPlayerRegistry final : public WebViewPlayerRegistry {
public:
  static OKVideoPlayerRegistry& shared();

  void togglePlayback() override;
  void skip(double seconds) override;
  void setVolume(double volume) override;
  void setMuted(bool muted) override;
};
