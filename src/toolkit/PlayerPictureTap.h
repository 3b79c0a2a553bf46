#pragma once

#include <cstdint>
#include <functional>

#include <gtkmm/widget.h>

#include "toolkit/PlayerPicture.h"

// A player widget that draws its picture into a framebuffer of its own and
// lets the recorder read it right after drawing, instead of rendering the
// window again. The widget's pixels are exactly what GTK shows of it, so a
// reader that checks where the widget sits (not turned, nothing over it)
// gets the picture as seen. Main thread only.
class PlayerPictureTap {
public:
  // A rectangle of the widget's framebuffer in pixels (points × the scale
  // factor), from its top-left corner.
  struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Region&) const = default;
  };
  // Runs inside the widget's drawing, on the main loop: it must return
  // quickly. It may ask for the next read.
  using Reader = std::function<void(PlayerPicture)>;

  virtual ~PlayerPictureTap() = default;

  virtual Gtk::Widget& tapWidget() = 0;
  // Whether the widget draws a picture that can be read now.
  virtual bool canBeRead() const = 0;
  // Reads `region` of the first picture the widget draws at or after
  // `notBefore` (monotonic microseconds) and hands it to `reader`, once. One
  // read waits at a time: a new call replaces it, a null reader cancels it.
  // A region outside the framebuffer is never read.
  virtual void readPicture(Region region, std::int64_t notBefore, Reader reader) = 0;
  // Serves a waiting read that is due with the picture as it stands, though
  // nothing changed: at once where the widget keeps what it shows in memory,
  // else by drawing it again on the next frame.
  virtual void readAsShown() = 0;
};
