#pragma once

#include "window/channels/LogoTile.h"

// The link editor's logo tile, 72 × 52 in a rounded frame, the image 4 px
// inside it; it shows whatever logo address is typed, under the loader's
// rules.
class LocalM3ULogoTile final : public LogoTile {
public:
  static constexpr int width = 72;
  static constexpr int height = 52;
  static constexpr int inset = 4;

  explicit LocalM3ULogoTile(LogoLoader& loader = LogoLoader::shared());
};
