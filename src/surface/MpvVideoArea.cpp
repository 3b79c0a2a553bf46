#include "surface/MpvVideoArea.h"

#include <glib.h>
#include <gdkmm/display.h>

#include <utility>

#include "platform/GLibPtr.h"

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

MpvVideoArea::MpvVideoArea(MpvMediaPlayer& player) : MpvVideoOutput(player) {}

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
  GErrorOwner error;
  if (!context || !gdk_gl_context_realize(context->gobj(), error.out())) return;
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
  if (hasPendingRead()) {
    // mpv may leave another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    serveRead(width, height);
  }
  return true;
}

void MpvVideoArea::serveRead(int framebufferWidth, int framebufferHeight) {
  const std::int64_t now = g_get_monotonic_time();
  std::optional<PendingRead> read = takeDueRead(framebufferWidth, framebufferHeight, now);
  if (!read) return;
  const Region& region = read->region;
  PlayerPicture picture = pictureOf(region, now);
  // GL keeps the picture as RGBA, so reading it so is a plain copy (and
  // the one order OpenGL ES always reads).
  picture.rgba = true;
  picture.bottomUp = true;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts rows from the bottom.
  const int bottom = framebufferHeight - region.y - region.height;
  glReadPixels(region.x, bottom, region.width, region.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
  ++picturesRead_;
  read->reader(std::move(picture));
}
