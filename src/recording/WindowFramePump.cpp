#include "recording/WindowFramePump.h"

#include <gtk/gtk.h>

#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"

namespace {

constexpr std::int64_t captureInterval = 1'000'000 / 30;
// A frame that comes this much before the next capture is due still counts,
// so a 60 Hz clock whose frames jitter gives 30 pictures a second, not 20.
constexpr std::int64_t captureSlack = 8'000;

}  // namespace

WindowFramePump::WindowFramePump(Gtk::Window& window, const CaptureSetup& setup)
    : window_(window),
      setup_(setup),
      paintable_(GObjectPtr<GdkPaintable>::adopt(gtk_widget_paintable_new(GTK_WIDGET(window.gobj())))) {}

WindowFramePump::~WindowFramePump() { stop(); }

void WindowFramePump::start(FrameHandler onFrame, EndHandler onEnd) {
  if (clock_) return;
  GdkSurface* surface = window_.get_surface() ? window_.get_surface()->gobj() : nullptr;
  GdkFrameClock* clock = surface ? gdk_surface_get_frame_clock(surface) : nullptr;
  onFrame_ = std::move(onFrame);
  onEnd_ = std::move(onEnd);
  if (!clock || !window_.get_mapped()) return end();
  clock_ = GObjectPtr<GdkFrameClock>::ref(clock);
  afterPaintHandler_ = g_signal_connect(clock_.get(), "after-paint", G_CALLBACK(&WindowFramePump::afterPaint), this);
  // A tick callback keeps the clock running while nothing else changes, so
  // a still picture is still recorded at the full rate.
  tickCallback_ = gtk_widget_add_tick_callback(
      GTK_WIDGET(window_.gobj()), [](GtkWidget*, GdkFrameClock*, gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr,
      nullptr);
  unmapConnection_ = window_.signal_unmap().connect([this] { end(); });
  nextCaptureDue_ = 0;
}

void WindowFramePump::stop() {
  unmapConnection_.disconnect();
  if (tickCallback_) gtk_widget_remove_tick_callback(GTK_WIDGET(window_.gobj()), tickCallback_);
  tickCallback_ = 0;
  if (clock_) g_signal_handler_disconnect(clock_.get(), afterPaintHandler_);
  clock_.reset();
  afterPaintHandler_ = 0;
  onFrame_ = nullptr;
  onEnd_ = nullptr;
  capturePending_ = false;
  lifetime_.renew();
}

void WindowFramePump::end() {
  auto onEnd = std::move(onEnd_);
  stop();
  if (onEnd) onEnd();
}

void WindowFramePump::afterPaint(GdkFrameClock*, gpointer self) {
  auto& pump = *static_cast<WindowFramePump*>(self);
  const std::int64_t now = g_get_monotonic_time();
  if (now < pump.nextCaptureDue_ - captureSlack || pump.capturePending_) return;
  // Due times keep a 30 Hz grid; after a stall (or at the start) the grid
  // starts again from this frame.
  pump.nextCaptureDue_ += captureInterval;
  if (pump.nextCaptureDue_ < now - captureSlack) pump.nextCaptureDue_ = now + captureInterval;
  // The picture is taken on the next turn of the main loop, not inside GTK's
  // frame: input and timers get their turn between drawing and capturing,
  // so neither stalls the loop for the other's time.
  pump.capturePending_ = true;
  Scheduler::main().post([&pump, token = pump.lifetime_.token()] {
    if (!token) return;
    pump.capturePending_ = false;
    pump.capture();
  });
}

void WindowFramePump::capture() {
  if (!onFrame_) return;
  const std::int64_t now = g_get_monotonic_time();

  const double scale = setup_.scale;
  // The window's paintable draws the window's whole box, its frame and the
  // padding of client-side decorations included, with the box's corner at
  // (0, 0). Drawn at that box's own size and moved back by its offset, the
  // window's coordinates are the picture's, unscaled.
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(GTK_WIDGET(window_.gobj()), GTK_WIDGET(window_.gobj()), &bounds)) return;
  GtkSnapshot* snapshot = gtk_snapshot_new();
  if (scale != 1) gtk_snapshot_scale(snapshot, static_cast<float>(scale), static_cast<float>(scale));
  gtk_snapshot_translate(snapshot, &bounds.origin);
  gdk_paintable_snapshot(paintable_.get(), GDK_SNAPSHOT(snapshot), bounds.size.width, bounds.size.height);
  const std::unique_ptr<GskRenderNode, GLibFree<gsk_render_node_unref>> node(gtk_snapshot_free_to_node(snapshot));
  if (!node) return;
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_.gobj()));
  if (!renderer) return;
  const graphene_rect_t viewport = GRAPHENE_RECT_INIT(
      static_cast<float>(setup_.area.x * scale), static_cast<float>(setup_.area.y * scale),
      static_cast<float>(setup_.rendered.width), static_cast<float>(setup_.rendered.height));
  const auto texture = GObjectPtr<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, node.get(), &viewport));
  if (!texture) return;

  CapturedVideoFrame frame;
  frame.time = now;
  frame.width = gdk_texture_get_width(texture.get());
  frame.height = gdk_texture_get_height(texture.get());
  frame.stride = static_cast<std::size_t>(frame.width) * 4;
  frame.pixels.resize(frame.stride * static_cast<std::size_t>(frame.height));
  gdk_texture_download(texture.get(), frame.pixels.data(), frame.stride);
  onFrame_(std::move(frame));
}
