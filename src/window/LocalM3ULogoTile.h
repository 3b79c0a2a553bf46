#pragma once

#include <optional>

#include <gtkmm/image.h>
#include <gtkmm/picture.h>
#include <gtkmm/stack.h>

#include "platform/Url.h"
#include "toolkit/LogoLoader.h"

// The link editor's logo tile, 72 × 52 in a rounded frame: the symbol "tv"
// while there is no logo, while it loads and when it cannot be had, else the
// image fitted with its shape kept, 4 px inside the frame. Loads go through
// the shared LogoLoader, whose rules hold for whatever is typed (regular
// files only, size and pixel caps, never on the main loop); showing another
// address drops the claim on the one before, so a late answer for an
// earlier text never shows. Main loop only.
class LocalM3ULogoTile : public Gtk::Stack {
public:
  static constexpr int width = 72;
  static constexpr int height = 52;
  static constexpr int inset = 4;

  explicit LocalM3ULogoTile(LogoLoader& loader = LogoLoader::shared());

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
