#include "window/ChannelLogoTile.h"

#include <gdkmm/texture.h>

namespace {
constexpr int tileWidth = 30;
constexpr int tileHeight = 22;
}  // namespace

ChannelLogoTile::ChannelLogoTile(LogoLoader& loader) : loader_(loader) {
  set_valign(Gtk::Align::CENTER);
  symbol_.set_from_icon_name("tv-symbolic");
  symbol_.add_css_class("velmora-channel-logo-symbol");
  picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
  picture_.set_can_shrink(true);
  add(symbol_);
  add(picture_);
  set_visible_child(symbol_);
}

void ChannelLogoTile::show(const std::optional<Url>& address) {
  // The symbol until the new logo is here, whatever showed before.
  set_visible_child(symbol_);
  picture_.set_paintable(nullptr);
  const int scale = std::max(1, get_scale_factor());
  ticket_ = loader_.load(address, {tileWidth * scale, tileHeight * scale},
                         [this](const Glib::RefPtr<Gdk::Texture>& logo) {
                           if (!logo) return;
                           picture_.set_paintable(logo);
                           set_visible_child(picture_);
                         });
}

void ChannelLogoTile::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                    int& minimumBaseline, int& naturalBaseline) const {
  // Exactly the tile: a picture would otherwise ask for room in the shape of
  // its image at the row's full height.
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? tileWidth : tileHeight;
  minimumBaseline = naturalBaseline = -1;
}
