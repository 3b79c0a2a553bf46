/*
 * Resizes a window so that its content gets a wanted size, and tells the resizes made here from
 * those made by others. The window size is the content size plus the frame, which can be measured
 * only once the window is mapped and the content has a size; until then the wish stays in
 * wantedContentSize_. surfaceLaidOut() follows the surface's layouts, notes foreign resizes for
 * sizingState() and posts pending work to a later turn of the main loop.
 */
#include "window/chrome/WindowContentSizer.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>

WindowContentSizer::WindowContentSizer(Gtk::Window& window, Gtk::Widget& content, Scheduler& scheduler)
    : window_(window.gobj()), content_(content.gobj()), scheduler_(scheduler) {
  // GLib sets these pointers to null when the widgets go, which is why the methods test them
  // before use.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  // A window gets a new surface each time it is realised.
  realizeConnection_ = window.signal_realize().connect([this] { watchSurface(); });
  // A window realised earlier does not emit the signal again for its present surface.
  if (window.get_realized()) watchSurface();
}

WindowContentSizer::~WindowContentSizer() {
  // A registration left behind would make GLib write into this object after its end; a pointer
  // that is already null has none left.
  if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  if (content_) g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
}

void WindowContentSizer::watchSurface() {
  if (!window_) return;
  // The surface straight from the window: a wrapper of the window taken with
  // a reference would hold the window, and all its widgets, for ever.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (!surface) return;
  // The getter lends the surface, so the wrapper takes a reference of its own. The assignment also
  // replaces the connection to an earlier surface.
  layoutConnection_ = Glib::wrap(surface, true)->signal_layout().connect(
      [this](int width, int height) { surfaceLaidOut(width, height); });
}

// What the surface has beyond the content: a surface of 1300x800 around content of 1280x720 gives
// 20x80. There is no value before mapping or while the content has no size, when the difference
// would be meaningless.
std::optional<ContentSize> WindowContentSizer::frameSize() const {
  if (!window_ || !content_) return std::nullopt;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  const int contentWidth = gtk_widget_get_width(content_);
  const int contentHeight = gtk_widget_get_height(content_);
  if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(window_)) || contentWidth <= 0 || contentHeight <= 0) {
    return std::nullopt;
  }
  return ContentSize{gdk_surface_get_width(surface) - contentWidth, gdk_surface_get_height(surface) - contentHeight};
}

std::optional<WindowSizingState> WindowContentSizer::sizingState() const {
  if (!window_ || !content_) return std::nullopt;
  WindowSizingState state;
  state.content = {gtk_widget_get_width(content_), gtk_widget_get_height(content_)};
  state.isFullScreen = gtk_window_is_fullscreen(window_);
  state.isMaximized = gtk_window_is_maximized(window_);
  // A resize counts as live until liveResizeQuietTime has passed since the last foreign change of
  // size.
  state.isInLiveResize = lastForeignResize_ && scheduler_.now() - *lastForeignResize_ < liveResizeQuietTime;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (surface && GDK_IS_TOPLEVEL(surface)) {
    constexpr auto tiled = GDK_TOPLEVEL_STATE_TILED | GDK_TOPLEVEL_STATE_TOP_TILED | GDK_TOPLEVEL_STATE_RIGHT_TILED |
                           GDK_TOPLEVEL_STATE_BOTTOM_TILED | GDK_TOPLEVEL_STATE_LEFT_TILED;
    state.isTiled = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & tiled) != 0;
  }
  const auto frame = frameSize();
  if (surface && frame) {
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
    if (monitor) {
      GdkRectangle geometry;
      gdk_monitor_get_geometry(monitor, &geometry);
      // The widest content whose window still fits the monitor: 1920 with a frame of 20 gives
      // 1900.
      state.maximumContentWidth = geometry.width - frame->width;
    }
  }
  return state;
}

void WindowContentSizer::applyContentSize(ContentSize size) {
  if (!window_ || !content_) return;
  // A newer wish replaces one still waiting.
  wantedContentSize_ = size;
  applyWantedContentSize();
}

void WindowContentSizer::applyWantedContentSize() {
  if (!wantedContentSize_ || !window_) return;
  const auto frame = frameSize();
  if (!frame) {
    // Close to right at once; exact after the first layout.
    requestWindowSize(*wantedContentSize_);
    // The wish stays set, so that surfaceLaidOut() brings it back here once there is a frame to
    // add.
    return;
  }
  // Taken out before the request, so that later layouts do not ask for it again.
  const ContentSize content = *std::exchange(wantedContentSize_, std::nullopt);
  requestWindowSize({content.width + frame->width, content.height + frame->height});
}

void WindowContentSizer::requestWindowSize(ContentSize size) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  const bool sizeDiffers =
      surface && (gdk_surface_get_width(surface) != size.width || gdk_surface_get_height(surface) != size.height);
  lastOwnChange_ = scheduler_.now();
  // Only after someone else's resize: a size the window manager refused
  // would otherwise be asked for again and again.
  if (requestedWindowSize_ == size && sizeDiffers && resizedByOthersSinceRequest_) {
    // Repeating the last request takes two steps, so that each call carries a size unlike the one
    // before: for 1300x800 first 1301x800, then, after the next layout, 1300x800 from secondStep_.
    secondStep_ = size;
    gtk_window_set_default_size(window_, size.width + 1, size.height);
    return;
  }
  requestedWindowSize_ = size;
  resizedByOthersSinceRequest_ = false;
  gtk_window_set_default_size(window_, size.width, size.height);
}

void WindowContentSizer::applyMinimumContentSize(ContentSize size) {
  if (!content_) return;
  int width = 0;
  int height = 0;
  gtk_widget_get_size_request(content_, &width, &height);
  // Returning before lastOwnChange_ is set keeps an unchanged minimum from passing off someone
  // else's resize as our own.
  if (width == size.width && height == size.height) return;
  lastOwnChange_ = scheduler_.now();
  gtk_widget_set_size_request(content_, size.width, size.height);
}

bool WindowContentSizer::isOwnChange(ContentSize surfaceSize) const {
  // The requested size is ours however late it arrives. Any other size is ours only shortly after
  // a change made here, which covers sizes on the way and growth forced by a new minimum.
  if (requestedWindowSize_ == surfaceSize) return true;
  return lastOwnChange_ && scheduler_.now() - *lastOwnChange_ < liveResizeQuietTime;
}

void WindowContentSizer::surfaceLaidOut(int width, int height) {
  const ContentSize size{width, height};
  // The first layout has no earlier size to differ from, so it does not count as foreign.
  if (lastSurfaceSize_ && *lastSurfaceSize_ != size && !isOwnChange(size)) {
    lastForeignResize_ = scheduler_.now();
    resizedByOthersSinceRequest_ = true;
  }
  lastSurfaceSize_ = size;
  if (!secondStep_ && !wantedContentSize_) return;
  // Sizes asked for inside GTK's layout would be computed in the same frame;
  // the next turn asks for them afresh.
  scheduler_.post([this, token = lifetime_.token()] {
    // The token is tested before any member is read, since the posted task may run after this
    // object is gone.
    if (!token || !window_) return;
    // Emptied as it is read, so the layout that this request causes does not start the step again.
    if (const auto second = std::exchange(secondStep_, std::nullopt)) {
      requestedWindowSize_ = *second;
      resizedByOthersSinceRequest_ = false;
      lastOwnChange_ = scheduler_.now();
      gtk_window_set_default_size(window_, second->width, second->height);
    }
    applyWantedContentSize();
  });
}
