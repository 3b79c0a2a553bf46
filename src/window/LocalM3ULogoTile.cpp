/*
 * Shows a symbol until a load delivers an image, then turns the stack to the picture. The size it
 * reports is fixed, so that switch does not move the layout around it.
 */
#include "window/LocalM3ULogoTile.h"

#include <algorithm>

#include <gdkmm/texture.h>

LocalM3ULogoTile::LocalM3ULogoTile(LogoLoader& loader) : loader_(loader) {
  add_css_class("velmora-editor-logo-tile");
  set_valign(Gtk::Align::CENTER);
  symbol_.set_from_icon_name("tv-symbolic");
  symbol_.set_pixel_size(height / 2);
  symbol_.add_css_class("dim-label");
  picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
  picture_.set_can_shrink(true);
  picture_.set_margin(inset);
  add(symbol_);
  add(picture_);
  set_visible_child(symbol_);
}

void LocalM3ULogoTile::show(const std::optional<Url>& address) {
  set_visible_child(symbol_);
  picture_.set_paintable(nullptr);
  const int scale = std::max(1, get_scale_factor());
  // Asks for the room inside the inset, in device pixels: 72 - 8 by 52 - 8 gives 64 × 44 at scale
  // 1 and 128 × 88 at scale 2.
  ticket_ = loader_.load(address, {(width - 2 * inset) * scale, (height - 2 * inset) * scale},
                         [this](const Glib::RefPtr<Gdk::Texture>& logo) {
                           // Without an image the symbol set above simply stays.
                           if (!logo) return;
                           picture_.set_paintable(logo);
                           set_visible_child(picture_);
                         });
}

void LocalM3ULogoTile::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
  // Exactly the tile, whatever the shape of the image inside.
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width : height;
  // In GTK, -1 means the widget has no baseline.
  minimumBaseline = naturalBaseline = -1;
}
