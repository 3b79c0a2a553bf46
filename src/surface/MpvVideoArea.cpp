#include "surface/MpvVideoArea.h"

#include <cstring>
#include <string>

#include <glib.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

// Last: the GLX header brings in Xlib's macros.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace {

void* eglProcAddress(void*, const char* name) {
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* glxProcAddress(void*, const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// The first video track of the item that is not a cover picture, or 0.
std::int64_t firstVideoTrack(mpv_handle* handle) {
  mpv_node tracks;
  if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, &tracks) < 0) return 0;
  std::int64_t found = 0;
  if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
    const mpv_node_list& list = *tracks.u.list;
    for (int index = 0; index < list.num && found == 0; ++index) {
      const mpv_node& track = list.values[index];
      if (track.format != MPV_FORMAT_NODE_MAP) continue;
      const mpv_node_list& fields = *track.u.list;
      bool video = false;
      bool cover = false;
      std::int64_t id = 0;
      for (int field = 0; field < fields.num; ++field) {
        const char* key = fields.keys[field];
        const mpv_node& value = fields.values[field];
        if (std::strcmp(key, "type") == 0 && value.format == MPV_FORMAT_STRING) {
          video = std::strcmp(value.u.string, "video") == 0;
        } else if (std::strcmp(key, "albumart") == 0 && value.format == MPV_FORMAT_FLAG) {
          cover = value.u.flag != 0;
        } else if (std::strcmp(key, "id") == 0 && value.format == MPV_FORMAT_INT64) {
          id = value.u.int64;
        }
      }
      if (video && !cover) found = id;
    }
  }
  mpv_free_node_contents(&tracks);
  return found;
}

}  // namespace

void MpvVideoArea::RenderContextDeleter::operator()(mpv_render_context* context) const {
  mpv_render_context_free(context);
}

MpvVideoArea::MpvVideoArea(MpvMediaPlayer& player) : player_(player) {
  // The player is shared: start from a known gravity and place.
  for (const char* name : {"panscan", "video-zoom", "video-pan-x", "video-pan-y"}) setPlacementProperty(name, 0);
  // Nothing asks for hardware decoding, so mpv need not probe the GPU
  // interops when a context is made (that probe prints and takes time).
  mpv_set_property_string(player_.handle(), "gpu-hwdec-interop", "no");
}

MpvVideoArea::~MpvVideoArea() {
  // GTK unrealizes only after the C++ object is gone, too late for
  // on_unrealize, and the player may go right after the area.
  if (renderContext_) {
    make_current();
    freeRenderContext();
  }
}

void MpvVideoArea::setAspectFill(bool fill) {
  if (fill == aspectFill_) return;
  aspectFill_ = fill;
  setPlacementProperty("panscan", fill ? 1.0 : 0.0);
}

void MpvVideoArea::setPictureOffset(const PictureOffset& offset) {
  // Each change makes mpv draw the frame again, so only what changed is set:
  // following a face moves the picture sideways only.
  if (offset.zoom != pictureOffset_.zoom) setPlacementProperty("video-zoom", offset.zoom);
  if (offset.panX != pictureOffset_.panX) setPlacementProperty("video-pan-x", offset.panX);
  if (offset.panY != pictureOffset_.panY) setPlacementProperty("video-pan-y", offset.panY);
  pictureOffset_ = offset;
}

void MpvVideoArea::setPlacementProperty(const char* name, double value) {
  // Never waited for: mpv applies a placement on its video-output thread,
  // which may itself be waiting for this thread to draw the pending frame
  // (it gives up after 200 ms and drops the frame). Requests are applied in
  // the order they are made; the replies carry nothing we need.
  mpv_set_property_async(player_.handle(), 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvVideoArea::on_realize() {
  Gtk::GLArea::on_realize();
  make_current();
  if (gtk_gl_area_get_error(gobj())) return;  // drawn black by GTK; nothing to do
  createRenderContext();
}

void MpvVideoArea::on_unrealize() {
  if (renderContext_) {
    make_current();
    freeRenderContext();
  }
  Gtk::GLArea::on_unrealize();
}

void MpvVideoArea::createRenderContext() {
  // GDK uses EGL or GLX, whichever works; the context it just made current tells.
  const bool egl = epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT;
  mpv_opengl_init_params glInit{egl ? &eglProcAddress : &glxProcAddress, nullptr};
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* created = nullptr;
  if (mpv_render_context_create(&created, player_.handle(), parameters) < 0) {
    g_warning("mpv could not draw with this GL context");
    return;
  }
  renderContext_.reset(created);
  updateState_->area = this;
  mpv_render_context_set_update_callback(created, &MpvVideoArea::onUpdate, &updateState_);
  restoreVideoTrack();
  queue_render();
}

void MpvVideoArea::freeRenderContext() {
  // Returns only once no update callback runs any more.
  renderContext_.reset();
  updateState_->area = nullptr;
}

void MpvVideoArea::restoreVideoTrack() {
  // An item whose picture started (or went on) while there was no context
  // lost its video track; choose it again so it shows here.
  if (!player_.hasCurrentItem()) return;
  mpv_handle* handle = player_.handle();
  char* selected = mpv_get_property_string(handle, "vid");
  const bool none = selected == nullptr || std::strcmp(selected, "no") == 0;
  mpv_free(selected);
  if (!none) return;
  std::int64_t track = firstVideoTrack(handle);
  if (track > 0) mpv_set_property(handle, "vid", MPV_FORMAT_INT64, &track);
}

void MpvVideoArea::onUpdate(void* data) {
  const auto& state = *static_cast<std::shared_ptr<UpdateState>*>(data);
  // One pending source is enough however often mpv calls.
  if (state->posted.exchange(true)) return;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer posted) -> gboolean {
        const auto& current = *static_cast<std::shared_ptr<UpdateState>*>(posted);
        current->posted = false;
        if (current->area) current->area->handleUpdate();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<UpdateState>(state),
      [](gpointer posted) { delete static_cast<std::shared_ptr<UpdateState>*>(posted); });
}

void MpvVideoArea::handleUpdate() {
  if (!renderContext_) return;
  const std::uint64_t flags = mpv_render_context_update(renderContext_.get());
  if (!(flags & MPV_RENDER_UPDATE_FRAME)) return;
  frameReady_.emit();
  if (!renderContext_) return;  // a handler moved the area away
  if (get_mapped()) {
    queue_render();
  } else {
    // mpv waits for each frame to be taken; a hidden area takes it unseen
    // so playback keeps its pace.
    skipFrame();
  }
}

void MpvVideoArea::skipFrame() {
  make_current();
  int skip = 1;
  int block = 0;
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(renderContext_.get(), parameters);
}

bool MpvVideoArea::on_render(const Glib::RefPtr<Gdk::GLContext>&) {
  if (!renderContext_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
  }
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  const int scale = get_scale_factor();
  mpv_opengl_fbo target{static_cast<int>(framebuffer), get_width() * scale, get_height() * scale, 0};
  int flipY = 1;
  // Waiting for the frame's display time would stall the main loop.
  int block = 0;
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &target},
      {MPV_RENDER_PARAM_FLIP_Y, &flipY},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_frame_info next{};
  mpv_render_context_get_info(renderContext_.get(), {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
  mpv_render_context_render(renderContext_.get(), parameters);
  if (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) ++videoFramesRendered_;
  return true;
}
