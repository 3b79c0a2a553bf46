#include "recording/WindowFramePump.h"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"

namespace {

constexpr std::int64_t captureInterval = 1'000'000 / 30;
// A frame that comes this much before the next capture is due still counts,
// so a 60 Hz clock whose frames jitter gives 30 pictures a second, not 20.
constexpr std::int64_t captureSlack = 8'000;

struct PaintOrderWalk {
  GtkWidget* window;
  GtkWidget* target;
  graphene_rect_t area;
  bool passedTarget = false;

  // Whether `widget` or a widget inside it, painted after the target, may
  // paint inside the area. GTK paints a widget's children in order after the
  // widget itself, so what follows the target in this walk lies over it.
  // Only widgets without children count: containers paint their children,
  // and one without a painting child paints nothing of note.
  bool paintsOver(GtkWidget* widget) {
    if (widget == target) {
      passedTarget = true;
      return false;
    }
    // Popovers and tooltips are surfaces of their own, never in the picture.
    if (!gtk_widget_get_mapped(widget) || gtk_widget_get_opacity(widget) <= 0 || GTK_IS_NATIVE(widget)) return false;
    graphene_rect_t bounds;
    graphene_rect_t shared;
    if (!gtk_widget_compute_bounds(widget, window, &bounds) || !graphene_rect_intersection(&bounds, &area, &shared) ||
        shared.size.width <= 0 || shared.size.height <= 0) {
      return false;
    }
    GtkWidget* child = gtk_widget_get_first_child(widget);
    if (!child) return passedTarget;
    for (; child; child = gtk_widget_get_next_sibling(child)) {
      if (paintsOver(child)) return true;
    }
    return false;
  }
};

// Whether anything of `window` is painted over `target` inside `area`
// (window coordinates).
bool isDrawnOver(GtkWidget* window, GtkWidget* target, const graphene_rect_t& area) {
  PaintOrderWalk walk{window, target, area};
  for (GtkWidget* child = gtk_widget_get_first_child(window); child; child = gtk_widget_get_next_sibling(child)) {
    if (walk.paintsOver(child)) return true;
  }
  return false;
}

}  // namespace

WindowFramePump::WindowFramePump(Gtk::Window& window, PlayerSurfaceRegistry& registry, const CaptureSetup& setup)
    : window_(window),
      registry_(registry),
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
  forgetTap();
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
  // A late picture goes out first; the one due now, if any, is asked for
  // after it, so a still picture keeps the full rate.
  if (pump.owedReadDone_) pump.handOnOwedPicture();
  const std::int64_t now = g_get_monotonic_time();
  if (now < pump.nextCaptureDue_ - captureSlack || pump.capturePending_) {
    if (pump.owed_ && !pump.askedAsShown_) pump.askForOwedPictureAsShown();
    return;
  }
  // Due times keep a 30 Hz grid; after a stall (or at the start) the grid
  // starts again from this frame.
  pump.nextCaptureDue_ += captureInterval;
  if (pump.nextCaptureDue_ < now - captureSlack) pump.nextCaptureDue_ = now + captureInterval;
  pump.pictureDue(now);
}

void WindowFramePump::pictureDue(std::int64_t now) {
  PlayerPictureTap::Region region;
  if (PlayerPictureTap* tap = readableTap(region)) {
    if (read_ && readRegion_ == region) return handOn(*tap, region);
    read_.reset();
    if (!owed_) {
      // Nothing new was drawn since the last picture: the next one drawn
      // is taken, and the tap is asked for its picture as it stands only if
      // a frame passes without one (a still picture), so a playing video is
      // never drawn twice.
      owed_ = true;
      askedAsShown_ = false;
      askForPicture(*tap, region, now);
      return;
    }
    if (!askedAsShown_) {
      // The loop stalled over the frame the owed picture waited for.
      askForOwedPictureAsShown();
      return;
    }
    // Asked for as it stands and still not read: the window's render
    // stands in.
  }
  renderWindow();
}

void WindowFramePump::renderWindow() {
  forgetTap();
  // The picture is taken on the next turn of the main loop, not inside GTK's
  // frame: input and timers get their turn between drawing and capturing,
  // so neither stalls the loop for the other's time.
  capturePending_ = true;
  Scheduler::main().post([this, token = lifetime_.token()] {
    if (!token) return;
    capturePending_ = false;
    capture();
  });
}

PlayerPictureTap* WindowFramePump::readableTap(PlayerPictureTap::Region& region) {
  PlayerRecordingSurface* surface = registry_.surface();
  PlayerPictureTap* tap = surface ? surface->pictureTap() : nullptr;
  if (!tap || !tap->canBeRead()) return nullptr;
  Gtk::Widget& widget = tap->tapWidget();
  if (widget.get_root() != &window_ || widget.get_scale_factor() != setup_.scale) return nullptr;
  GtkWidget* self = widget.gobj();
  GtkWidget* window = GTK_WIDGET(window_.gobj());
  const auto width = static_cast<float>(widget.get_width());
  const auto height = static_cast<float>(widget.get_height());
  const graphene_point_t corners[] = {GRAPHENE_POINT_INIT(0, 0), GRAPHENE_POINT_INIT(width, 0),
                                      GRAPHENE_POINT_INIT(0, height)};
  graphene_point_t inWindow[3];
  for (int corner = 0; corner < 3; ++corner) {
    if (!gtk_widget_compute_point(self, window, &corners[corner], &inWindow[corner])) return nullptr;
  }
  // Only a widget that is moved, neither turned nor scaled, shows its
  // framebuffer as it is.
  const auto near = [](double first, double second) { return std::abs(first - second) < 0.01; };
  const graphene_point_t& origin = inWindow[0];
  if (!near(inWindow[1].x - origin.x, width) || !near(inWindow[1].y, origin.y) || !near(inWindow[2].x, origin.x) ||
      !near(inWindow[2].y - origin.y, height)) {
    return nullptr;
  }
  const double scale = setup_.scale;
  const double x = (setup_.area.x - origin.x) * scale;
  const double y = (setup_.area.y - origin.y) * scale;
  region = {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), setup_.rendered.width,
            setup_.rendered.height};
  // Off the pixel grid the window's render would blend neighbouring pixels.
  if (!near(x, region.x) || !near(y, region.y)) return nullptr;
  if (region.x < 0 || region.y < 0 || region.x + region.width > widget.get_width() * setup_.scale ||
      region.y + region.height > widget.get_height() * setup_.scale) {
    return nullptr;
  }
  const graphene_rect_t area = GRAPHENE_RECT_INIT(static_cast<float>(setup_.area.x), static_cast<float>(setup_.area.y),
                                                  static_cast<float>(setup_.area.width),
                                                  static_cast<float>(setup_.area.height));
  if (isDrawnOver(window, self, area)) return nullptr;
  return tap;
}

void WindowFramePump::askForPicture(PlayerPictureTap& tap, const PlayerPictureTap::Region& region,
                                    std::int64_t notBefore) {
  tap.readPicture(region, notBefore, [this, region, token = lifetime_.token()](PlayerPicture picture) {
    if (token) pictureRead(std::move(picture), region);
  });
}

void WindowFramePump::pictureRead(CapturedVideoFrame frame, const PlayerPictureTap::Region& region) {
  // Handed on after this frame is painted, never inside GTK's drawing, if
  // the tap still shows the area alone then.
  read_ = std::move(frame);
  readRegion_ = region;
  if (owed_) {
    owed_ = false;
    owedReadDone_ = true;
  }
}

void WindowFramePump::askForOwedPictureAsShown() {
  askedAsShown_ = true;
  PlayerRecordingSurface* surface = registry_.surface();
  if (PlayerPictureTap* tap = surface ? surface->pictureTap() : nullptr) tap->readAsShown();
  // A tap that keeps its picture in memory hands it over at once.
  if (owedReadDone_) handOnOwedPicture();
}

void WindowFramePump::handOnOwedPicture() {
  owedReadDone_ = false;
  PlayerPictureTap::Region region;
  PlayerPictureTap* tap = readableTap(region);
  // The grid stays: a picture late by a frame leaves the next one on time.
  if (!tap || !read_ || readRegion_ != region) return renderWindow();
  handOn(*tap, region);
}

void WindowFramePump::handOn(PlayerPictureTap& tap, const PlayerPictureTap::Region& region) {
  CapturedVideoFrame frame = std::move(*read_);
  read_.reset();
  askForPicture(tap, region, nextCaptureDue_ - captureSlack);
  emit(std::move(frame));
}

void WindowFramePump::forgetTap() {
  if (PlayerRecordingSurface* surface = registry_.surface(); surface && surface->pictureTap()) {
    surface->pictureTap()->readPicture({}, 0, nullptr);
  }
  read_.reset();
  owed_ = false;
  owedReadDone_ = false;
}

void WindowFramePump::emit(CapturedVideoFrame frame) {
  if (onFrame_) onFrame_(std::move(frame));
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
