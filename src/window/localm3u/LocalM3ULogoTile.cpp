/*
 * Styles the base tile for the editor, its symbol at half height: 52 / 2 = 26 px.
 */
#include "window/localm3u/LocalM3ULogoTile.h"

LocalM3ULogoTile::LocalM3ULogoTile(LogoLoader& loader) : LogoTile({width, height, inset}, loader) {
  add_css_class("velmora-editor-logo-tile");
  symbol().set_pixel_size(height / 2);
  symbol().add_css_class("dim-label");
}
