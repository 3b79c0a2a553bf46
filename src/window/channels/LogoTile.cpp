#include "window/channels/LogoTile.h"

#include <algorithm>

#include <gdkmm/texture.h>

LogoTile::LogoTile(Size size, LogoLoader& loader) : size_(size), loader_(loader) {
  set_valign(Gtk::Align::CENTER);
  symbol_.set_from_icon_name("tv-symbolic");
  picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
  picture_.set_can_shrink(true);
  picture_.set_margin(size_.inset);
  add(symbol_);
  add(picture_);
  set_visible_child(symbol_);
}

void LogoTile::show(const std::optional<Url>& address) {
  // The symbol until the new logo is here, whatever showed before.
  set_visible_child(symbol_);
  picture_.set_paintable(nullptr);
  const int scale = std::max(1, get_scale_factor());
  ticket_ = loader_.load(address, {(size_.width - 2 * size_.inset) * scale, (size_.height - 2 * size_.inset) * scale},
                         [this](const Glib::RefPtr<Gdk::Texture>& logo) {
                           if (!logo) return;
                           picture_.set_paintable(logo);
                           set_visible_child(picture_);
                         });
}

void LogoTile::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                             int& naturalBaseline) const {
  // Exactly the tile: a picture would otherwise ask for room in the shape of
  // its image.
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? size_.width : size_.height;
  minimumBaseline = naturalBaseline = -1;
}
