#pragma once

#include "window/channels/LogoTile.h"

// A channel's logo, 30 × 22, in a row of the channel lists.
class ChannelLogoTile final : public LogoTile {
public:
  explicit ChannelLogoTile(LogoLoader& loader = LogoLoader::shared());
};
