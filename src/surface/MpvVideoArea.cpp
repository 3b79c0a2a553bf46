#include "surface/MpvVideoArea.h"

#include <glib.h>
#include <gdkmm/display.h>

#include <utility>

// Last: the GLX header brings in Xlib's macros.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace {

void* eglProcAddress(const char* name) {
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* glxProcAddress(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

MpvVideoArea::MpvVideoArea(MpvMediaPlayer& player) : player_(player) {
  // The player is shared: start from a known gravity and place.
  player_.setPanscan(0);
  player_.setVideoZoom(0);
  player_.setVideoPanX(0);
  player_.setVideoPanY(0);
}

MpvVideoArea::~MpvVideoArea() {
  // GTK unrealizes only after the C++ object is gone, too late for
  // on_unrealize, and the player may go right after the area.
  if (renderContext_) {
    makeRenderingCurrent();
    freeRenderContext();
  }
}

void MpvVideoArea::prepareRenderContext() {
  if (renderContext_ || get_realized()) return;
  const auto display = Gdk::Display::get_default();
  if (!display) return;
  // A context of the display draws only into framebuffers of its own, which
  // is all a GL area does; GTK's contexts share their textures, so the
  // window shows what is drawn in it.
  Glib::RefPtr<Gdk::GLContext> context;
  try {
    context = display->create_gl_context();
  } catch (const Glib::Error&) {
    return;
  }
  GError* error = nullptr;
  if (!context || !gdk_gl_context_realize(context->gobj(), &error)) {
    g_clear_error(&error);
    return;
  }
  context->make_current();
  preparedContext_ = context;
  createRenderContext();
  if (!renderContext_) preparedContext_.reset();
  Gdk::GLContext::clear_current();
}

Glib::RefPtr<Gdk::GLContext> MpvVideoArea::on_create_context() {
  if (preparedContext_) return preparedContext_;
  return Gtk::GLArea::on_create_context();
}

void MpvVideoArea::makeRenderingCurrent() {
  if (preparedContext_) {
    preparedContext_->make_current();
  } else {
    make_current();
  }
}

void MpvVideoArea::setAspectFill(bool fill) {
  if (fill == aspectFill_) return;
  aspectFill_ = fill;
  player_.setPanscan(fill ? 1.0 : 0.0);
}

void MpvVideoArea::setPictureOffset(const PictureOffset& offset) {
  // Each change makes mpv draw the frame again, so only what changed is set:
  // following a face moves the picture sideways only.
  // The player sets them without waiting: mpv's video output may itself be
  // waiting for this thread to draw the pending frame.
  if (offset.zoom != pictureOffset_.zoom) player_.setVideoZoom(offset.zoom);
  if (offset.panX != pictureOffset_.panX) player_.setVideoPanX(offset.panX);
  if (offset.panY != pictureOffset_.panY) player_.setVideoPanY(offset.panY);
  pictureOffset_ = offset;
}

void MpvVideoArea::on_realize() {
  Gtk::GLArea::on_realize();
  make_current();
  if (gtk_gl_area_get_error(gobj())) return;  // drawn black by GTK; nothing to do
  if (renderContext_) {
    queue_render();
    return;
  }
  createRenderContext();
}

void MpvVideoArea::on_unrealize() {
  // A prepared context outlives the realize; mpv goes on drawing in it.
  if (renderContext_ && !preparedContext_) {
    make_current();
    freeRenderContext();
  }
  Gtk::GLArea::on_unrealize();
}

void MpvVideoArea::createRenderContext() {
  // GDK uses EGL or GLX, whichever works; the context it just made current tells.
  const bool egl = epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT;
  // mpv's update callback may come on any thread; the render context
  // coalesces it to one main-loop source, and one still pending when the
  // context is freed does nothing.
  renderContext_ = player_.createRenderContext(egl ? &eglProcAddress : &glxProcAddress, [this] { handleUpdate(); });
  if (!renderContext_) {
    g_warning("mpv could not draw with this GL context");
    return;
  }
  // An item whose picture started (or went on) while there was no context
  // lost its video track; choose it again so it shows here.
  player_.restoreVideoTrack();
  queue_render();
}

void MpvVideoArea::freeRenderContext() {
  // Returns only once no update callback runs any more.
  renderContext_.reset();
}

void MpvVideoArea::handleUpdate() {
  if (!renderContext_) return;
  if (!renderContext_->takeUpdate()) return;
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
  makeRenderingCurrent();
  renderContext_->skipFrame();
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
  const int width = get_width() * scale;
  const int height = get_height() * scale;
  // Never waits for the frame's display time, which would stall the main loop.
  if (renderContext_->render(static_cast<int>(framebuffer), width, height)) {
    ++videoFramesRendered_;
  }
  if (pendingRead_) {
    // mpv may leave another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    serveRead(width, height);
  }
  return true;
}

void MpvVideoArea::readPicture(Region region, std::int64_t notBefore, Reader reader) {
  if (!reader) {
    pendingRead_.reset();
    return;
  }
  pendingRead_ = PendingRead{region, notBefore, std::move(reader)};
}

void MpvVideoArea::serveRead(int framebufferWidth, int framebufferHeight) {
  const std::int64_t now = g_get_monotonic_time();
  if (now < pendingRead_->notBefore) return;
  PendingRead read = std::move(*pendingRead_);
  pendingRead_.reset();
  const Region& region = read.region;
  if (region.x < 0 || region.y < 0 || region.width < 1 || region.height < 1 ||
      region.width > framebufferWidth - region.x || region.height > framebufferHeight - region.y) {
    return;
  }
  PlayerPicture picture;
  picture.width = region.width;
  picture.height = region.height;
  picture.stride = static_cast<std::size_t>(region.width) * 4;
  // GL keeps the picture as RGBA, so reading it so is a plain copy (and
  // the one order OpenGL ES always reads).
  picture.rgba = true;
  picture.bottomUp = true;
  picture.time = now;
  picture.pixels.resize(picture.stride * static_cast<std::size_t>(region.height));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts rows from the bottom.
  const int bottom = framebufferHeight - region.y - region.height;
  glReadPixels(region.x, bottom, region.width, region.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
  ++picturesRead_;
  read.reader(std::move(picture));
}
