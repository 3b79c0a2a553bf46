/*
 * Draws an mpv player's picture through the GL context that is current. create() builds the
 * wrapper, then mpv's context, then hooks mpv's update callback to update_. From then on each
 * update leads to takeUpdate(), and a frame it reports is consumed by render() or skipFrame().
 */
#include "platform/MpvRenderContext.h"

#include <utility>

#include <mpv/client.h>
#include <mpv/render_gl.h>

void MpvRenderContext::ContextDeleter::operator()(mpv_render_context* context) const {
  // Returns only once no update callback runs any more.
  mpv_render_context_free(context);
}

MpvRenderContext::MpvRenderContext(Key, GetProcAddress getProcAddress, std::function<void()> onUpdate)
    : update_(std::move(onUpdate)), getProcAddress_(getProcAddress) {}

MpvRenderContext::~MpvRenderContext() = default;

std::unique_ptr<MpvRenderContext> MpvRenderContext::create(mpv_handle* handle, GetProcAddress getProcAddress,
                                                           std::function<void()> onUpdate) {
  auto made = std::make_unique<MpvRenderContext>(Key(), getProcAddress, std::move(onUpdate));
  // mpv asks for GL functions with the user data it was given: the made
  // object, which outlives mpv's context.
  mpv_opengl_init_params glInit{
      [](void* data, const char* name) { return static_cast<MpvRenderContext*>(data)->getProcAddress_(name); },
      made.get()};
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* created = nullptr;
  // On failure context_ is still empty, so destroying the wrapper frees no mpv context and the
  // caller gets null.
  if (mpv_render_context_create(&created, handle, parameters) < 0) return nullptr;
  made->context_.reset(created);
  mpv_render_context_set_update_callback(created, &MainLoopWakeup::notify, made->update_.callbackData());
  return made;
}

bool MpvRenderContext::takeUpdate() {
  // The update call returns a set of bits; only the frame bit counts here, so an update without it
  // gives false.
  return (mpv_render_context_update(context_.get()) & MPV_RENDER_UPDATE_FRAME) != 0;
}

bool MpvRenderContext::render(int framebuffer, int width, int height) {
  // The trailing 0 leaves the framebuffer's internal format unspecified. The flip below is needed
  // because GL counts rows from the bottom.
  mpv_opengl_fbo target{framebuffer, width, height, 0};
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
  // Asked before rendering, because rendering consumes the queued frame and its flags would be
  // lost. The zeroed struct makes the result false if mpv fills nothing in.
  mpv_render_context_get_info(context_.get(), {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
  mpv_render_context_render(context_.get(), parameters);
  return (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) != 0;
}

void MpvRenderContext::skipFrame() { skipFrameOf(context_.get()); }

// Takes the bare mpv context so that the software wrapper can share it; skipping needs no drawing
// target.
void MpvRenderContext::skipFrameOf(mpv_render_context* context) {
  int skip = 1;
  int block = 0;
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(context, parameters);
}
