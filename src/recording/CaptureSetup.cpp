/*
 * Measures a window and the player view inside it through GTK, then hands plain rectangles to the
 * geometry functions. Everything is brought into window coordinates first: the player by GTK's own
 * transform, the monitor by subtracting the window's position on the X11 screen. Checks run from
 * window to display to area, and the first one that fails decides the error returned. The clipped
 * area then yields two pixel sizes, one for rendering and one for the encoded picture.
 */
#include "recording/CaptureSetup.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include "platform/GObjectPtr.h"

namespace {

// Maps two opposite corners and rebuilds the rectangle from their minimum and distance, so a
// transform that mirrors the view still gives a positive size. Gives nothing when GTK cannot
// relate the two widgets, for instance without a common ancestor.
std::optional<PlayerRect> rectInWindow(Gtk::Widget& view, Gtk::Window& window, const PlayerRect& rect) {
  const graphene_point_t topLeft = GRAPHENE_POINT_INIT(static_cast<float>(rect.x), static_cast<float>(rect.y));
  const graphene_point_t bottomRight =
      GRAPHENE_POINT_INIT(static_cast<float>(rect.x + rect.width), static_cast<float>(rect.y + rect.height));
  graphene_point_t start;
  graphene_point_t end;
  if (!gtk_widget_compute_point(view.gobj(), GTK_WIDGET(window.gobj()), &topLeft, &start) ||
      !gtk_widget_compute_point(view.gobj(), GTK_WIDGET(window.gobj()), &bottomRight, &end)) {
    return std::nullopt;
  }
  return PlayerRect{std::min(start.x, end.x), std::min(start.y, end.y), std::abs(end.x - start.x),
                    std::abs(end.y - start.y)};
}

std::vector<PlayerRect> monitorFrames(GdkDisplay* display) {
  std::vector<PlayerRect> frames;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint index = 0; index < g_list_model_get_n_items(monitors); ++index) {
    // g_list_model_get_item returns a reference the caller owns; adopting it releases the monitor
    // at the end of each pass.
    const auto monitor = GObjectPtr<GdkMonitor>::adopt(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, index)));
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor.get(), &geometry);
    frames.push_back({double(geometry.x), double(geometry.y), double(geometry.width), double(geometry.height)});
  }
  return frames;
}

// The window's frame on the X11 screen, in points: where its surface sits
// plus the offset of the window's content inside the surface (shadows of
// client-side decorations lie outside it).
std::optional<PlayerRect> x11WindowFrame(Gtk::Window& window, GdkSurface* surface, int scale) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window xid = gdk_x11_surface_get_xid(surface);
  int x = 0;
  int y = 0;
  Window child = 0;
  // Translating the surface's origin (0, 0) to the root window gives its position in screen
  // pixels. The call fails when the two windows are on different screens.
  if (!XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return std::nullopt;
  double offsetX = 0;
  double offsetY = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window.gobj()), &offsetX, &offsetY);
  // X11 counts in device pixels, so the position is divided by the scale before the offset,
  // already in points, is added: x = 200 at scale 2 with an offset of 10 gives 110.
  return PlayerRect{x / double(scale) + offsetX, y / double(scale) + offsetY, double(window.get_width()),
                    double(window.get_height())};
}

}  // namespace

std::variant<CaptureSetup, RecorderFailure> prepareCapture(Gtk::Window& window, PlayerRecordingSurface& surface,
                                                           PlayerRecordingQuality quality) {
  GdkSurface* gdkSurface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
  if (!window.get_mapped() || !gdkSurface ||
      (GDK_IS_TOPLEVEL(gdkSurface) && (gdk_toplevel_get_state(GDK_TOPLEVEL(gdkSurface)) & GDK_TOPLEVEL_STATE_MINIMIZED))) {
    return RecorderFailure::of(RecorderError::playerWindowNotFound);
  }
  const int scale = std::max(window.get_scale_factor(), 1);
  GdkDisplay* display = gdk_surface_get_display(gdkSurface);

  // Only X11 tells where a window is; elsewhere the area is clipped to the
  // window alone, which the offscreen render covers whatever the display.
  std::optional<PlayerRect> displayInWindow;
  if (GDK_IS_X11_DISPLAY(display)) {
    const auto frame = x11WindowFrame(window, gdkSurface, scale);
    if (!frame) return RecorderFailure::of(RecorderError::playerWindowNotFound);
    const auto displays = monitorFrames(display);
    const auto chosen = chooseDisplay(*frame, displays);
    if (!chosen) return RecorderFailure::of(RecorderError::playerDisplayNotFound);
    const PlayerRect& monitor = displays[*chosen];
    // Moves the monitor from screen to window coordinates. A monitor starting at x = 1920 with the
    // window at x = 2000 gets x = -80, so 80 points of it lie left of the window.
    displayInWindow = PlayerRect{monitor.x - frame->x, monitor.y - frame->y, monitor.width, monitor.height};
  } else if (!gdk_display_get_monitor_at_surface(display, gdkSurface)) {
    return RecorderFailure::of(RecorderError::playerDisplayNotFound);
  }

  const auto player = rectInWindow(surface.recordingView(), window, surface.recordingRectInView());
  if (!player) return RecorderFailure::of(RecorderError::playerWindowNotFound);
  const PlayerRect bounds{0, 0, double(window.get_width()), double(window.get_height())};
  const auto area = captureArea(*player, bounds, displayInWindow);
  if (!area) return RecorderFailure::of(RecorderError::invalidCaptureArea);

  CaptureSetup setup;
  setup.area = *area;
  setup.scale = scale;
  // Rounded to the nearest pixel but not made even, unlike the output size. An area 100.5 points
  // wide at scale 2 renders 201 pixels wide, while the output at a quality other than hd is 200.
  setup.rendered = {std::max(1, static_cast<int>(std::lround(area->width * scale))),
                    std::max(1, static_cast<int>(std::lround(area->height * scale)))};
  setup.output = outputDimensions(area->width, area->height, scale, quality);
  return setup;
}
