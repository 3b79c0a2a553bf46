#include "surface/MpvVideoPicture.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <cairomm/context.h>
#include <gtk/gtk.h>
#include <gtkmm/native.h>
#include <gtkmm/snapshot.h>

#include "platform/GLibPtr.h"

MpvVideoPicture::MpvVideoPicture(MpvMediaPlayer& player) : MpvVideoOutput(player) {
  set_name("mpv-video-picture");
  // mpv's update callback may come on any thread; the render context
  // coalesces it to one main-loop source, and one still pending when the
  // context is freed does nothing.
  renderContext_ = player_.createSoftwareRenderContext([this] { handleUpdate(); });
  if (!renderContext_) {
    g_warning("mpv has no software renderer");
    return;
  }
  // An item whose picture started while there was no context lost its video
  // track; choose it again so it shows here.
  player_.restoreVideoTrack();
}

// Returns only once no update callback runs any more.
MpvVideoPicture::~MpvVideoPicture() = default;

void MpvVideoPicture::handleUpdate() {
  if (!renderContext_ || !renderContext_->takeUpdate()) return;
  frameReady_.emit();
  if (get_mapped() && renderPicture()) {
    ++videoFramesRendered_;
    queue_draw();
  } else {
    // mpv waits for each frame to be taken; a hidden picture takes it unseen
    // so playback keeps its pace.
    renderContext_->skipFrame();
  }
}

bool MpvVideoPicture::renderPicture() {
  const int scale = get_scale_factor();
  const int width = get_width() * scale;
  const int height = get_height() * scale;
  if (width <= 0 || height <= 0) return false;
  const std::size_t stride = MpvSoftwareRenderContext::strideFor(width);
  const std::size_t size = stride * static_cast<std::size_t>(height);
  // A new buffer each frame: GTK may still hold the texture of the last one.
  void* pixels = std::aligned_alloc(MpvSoftwareRenderContext::alignment, size);
  if (pixels == nullptr) return false;
  if (!renderContext_->render(width, height, stride, pixels)) {
    std::free(pixels);
    return false;
  }
  const GBytesPtr bytes(g_bytes_new_with_free_func(pixels, size, std::free, pixels));
  // mpv's alpha is 255 on the picture and 0 on the bars, with black colour:
  // premultiplied as it stands.
  picture_ = GObjectPtr<GdkTexture>::adopt(
      gdk_memory_texture_new(width, height, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, bytes.get(), stride));
  // Cairo's ARGB32 is the same memory order on a little-endian machine; the
  // surface keeps the bytes as long as a drawing of it lives.
  pictureSurface_.reset();
  if constexpr (std::endian::native == std::endian::little) {
    pictureSurface_ = Cairo::ImageSurface::create(static_cast<unsigned char*>(pixels), Cairo::Surface::Format::ARGB32,
                                                  width, height, static_cast<int>(stride));
    static const cairo_user_data_key_t bytesKey{};
    cairo_surface_set_user_data(pictureSurface_->cobj(), &bytesKey,
                                CallbackData<GBytesPtr>::pass(GBytesPtr(g_bytes_ref(bytes.get()))),
                                &CallbackData<GBytesPtr>::destroy);
  }
  pixels_ = static_cast<const std::uint8_t*>(pixels);
  stride_ = stride;
  return true;
}

void MpvVideoPicture::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Widget::size_allocate_vfunc(width, height, baseline);
  // A picture of the old size would be stretched, and a frame that came
  // before the widget had a size was taken unseen: mpv draws its last frame
  // again at the new size, also while paused.
  if (!renderContext_) return;
  const int scale = get_scale_factor();
  if (picture_ && gdk_texture_get_width(picture_.get()) == width * scale &&
      gdk_texture_get_height(picture_.get()) == height * scale) {
    return;
  }
  if (renderPicture()) queue_draw();
}

void MpvVideoPicture::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  graphene_rect_t bounds =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  // The bars mpv leaves transparent, and the ground before the first frame.
  const GdkRGBA black{0, 0, 0, 1};
  gtk_snapshot_append_color(snapshot->gobj(), &black, &bounds);
  if (!picture_) return;
  if (pictureSurface_ && drawnWithCairo()) {
    const Cairo::RefPtr<Cairo::Context> context = snapshot->append_cairo(&bounds);
    const double scale = 1.0 / get_scale_factor();
    context->scale(scale, scale);
    context->set_source(pictureSurface_, 0, 0);
    context->paint();
  } else {
    gtk_snapshot_append_texture(snapshot->gobj(), picture_.get(), &bounds);
  }
  if (hasPendingRead()) serveRead();
}

void MpvVideoPicture::readAsShown() {
  // GTK shows the memory mpv drew into: the read is served from it, with no
  // redraw of the picture and the window.
  if (picture_ && get_mapped()) serveRead();
  if (hasPendingRead()) queue_draw();
}

bool MpvVideoPicture::drawnWithCairo() {
  Gtk::Native* native = get_native();
  GskRenderer* renderer = native ? gtk_native_get_renderer(native->gobj()) : nullptr;
  return renderer && GSK_IS_CAIRO_RENDERER(renderer);
}

void MpvVideoPicture::serveRead() {
  const std::int64_t now = g_get_monotonic_time();
  std::optional<PendingRead> read =
      takeDueRead(gdk_texture_get_width(picture_.get()), gdk_texture_get_height(picture_.get()), now);
  if (!read) return;
  const Region& region = read->region;
  PlayerPicture picture = pictureOf(region, now);
  // mpv's memory is already the recorder's order: BGRA, premultiplied, top row first.
  const std::uint8_t* row =
      pixels_ + static_cast<std::size_t>(region.y) * stride_ + static_cast<std::size_t>(region.x) * 4;
  for (int y = 0; y < region.height; ++y, row += stride_) {
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride, row, picture.stride);
  }
  ++picturesRead_;
  read->reader(std::move(picture));
}
