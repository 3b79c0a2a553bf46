#pragma once

#include <gtkmm/widget.h>

// A point on the screen of an X11 display, in its pixels.
struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Where the point (x, y) of `widget` is on the screen now, as the X server
// sees it (asked, not cached, so a window the window manager just moved is
// found where it went). The widget is in a realized window on an X11 display.
ScreenPoint screenPosition(Gtk::Widget& widget, double x = 0, double y = 0);
