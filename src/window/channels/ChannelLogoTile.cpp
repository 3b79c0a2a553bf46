/*
 * Sets the logo tile's size for channel rows and gives its symbol their style class.
 */
#include "window/channels/ChannelLogoTile.h"

ChannelLogoTile::ChannelLogoTile(LogoLoader& loader) : LogoTile({30, 22}, loader) {
  symbol().add_css_class("velmora-channel-logo-symbol");
}
