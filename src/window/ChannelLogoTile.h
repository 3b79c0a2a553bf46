#pragma once

#include <optional>

#include <gtkmm/image.h>
#include <gtkmm/picture.h>
#include <gtkmm/stack.h>

#include "platform/Url.h"
#include "toolkit/LogoLoader.h"

// A channel's logo, 30 × 22, in a row of the channel lists: the symbol "tv"
// while there is no logo, while it loads and when it cannot be had, else the
// image fitted with its shape kept. Loads go through the shared LogoLoader;
// showing another address drops the claim on the one before, so a recycled
// row never shows the logo of the entry it showed earlier. Main loop only.
class ChannelLogoTile : public Gtk::Stack {
public:
  explicit ChannelLogoTile(LogoLoader& loader = LogoLoader::shared());

  void show(const std::optional<Url>& address);
  // Whether an image (rather than the symbol) is on show.
  bool showsLogo() const { return get_visible_child() == &picture_; }

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;

private:
  LogoLoader& loader_;
  Gtk::Image symbol_;
  Gtk::Picture picture_;
  LogoLoader::Ticket ticket_;
};
