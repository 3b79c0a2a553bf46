#include "support/gtk/ScreenPosition.h"

#include <cmath>

#include <gdkmm/surface.h>
#include <gtkmm/native.h>

// Last: Xlib defines macros (None, Status, True …) that clash with C++ names.
#include <gdk/x11/gdkx.h>

ScreenPoint screenPosition(Gtk::Widget& widget, double x, double y) {
  Gtk::Native* native = widget.get_native();
  auto* nativeWidget = dynamic_cast<Gtk::Widget*>(native);
  if (!nativeWidget) return {};
  double inNativeX = 0;
  double inNativeY = 0;
  if (!widget.translate_coordinates(*nativeWidget, x, y, inNativeX, inNativeY)) return {};
  // The surface may hold margins around the window's widget (shadows).
  double surfaceX = 0;
  double surfaceY = 0;
  native->get_surface_transform(surfaceX, surfaceY);

  GdkSurface* surface = native->get_surface()->gobj();
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  int originX = 0;
  int originY = 0;
  Window child = 0;
  XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0, &originX,
                        &originY, &child);
  return {originX + static_cast<int>(std::lround(inNativeX + surfaceX)),
          originY + static_cast<int>(std::lround(inNativeY + surfaceY))};
}
