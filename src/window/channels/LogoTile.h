#pragma once

#include <optional>

#include <gtkmm/image.h>
#include <gtkmm/picture.h>
#include <gtkmm/stack.h>

#include "platform/Url.h"
#include "toolkit/LogoLoader.h"

// A logo of a fixed size: the symbol "tv" while there is no logo, while it
// loads and when it cannot be had, else the image fitted with its shape
// kept, `inset` px inside the tile. Loads go through the shared LogoLoader,
// whose rules hold for any address (regular files only, size and pixel caps,
// never on the main loop); showing another address drops the claim on the
// one before, so a recycled row or a late answer for an earlier text never
// shows the wrong logo. Main loop only.
class LogoTile : public Gtk::Stack {
public:
  struct Size {
    int width;
    int height;
    int inset = 0;
  };

  void show(const std::optional<Url>& address);
  // Whether an image (rather than the symbol) is on show.
  bool showsLogo() const { return get_visible_child() == &picture_; }

protected:
  LogoTile(Size size, LogoLoader& loader);

  Gtk::Image& symbol() { return symbol_; }

  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;

private:
  const Size size_;
  LogoLoader& loader_;
  Gtk::Image symbol_;
  Gtk::Picture picture_;
  LogoLoader::Ticket ticket_;
};
