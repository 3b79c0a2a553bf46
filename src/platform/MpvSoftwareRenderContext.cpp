/*
 * Has mpv draw a player's picture into the caller's memory on the CPU. create() sets up mpv's
 * context and its update callback; each update then leads to takeUpdate(), followed by render() or
 * skipFrame(). Callers size their rows with strideFor(), which render() uses again to check them.
 */
#include "platform/MpvSoftwareRenderContext.h"

#include <cstdint>
#include <utility>

#include <mpv/client.h>
#include <mpv/render.h>

#include "platform/MpvRenderContext.h"

void MpvSoftwareRenderContext::ContextDeleter::operator()(mpv_render_context* context) const {
  // Returns only once no update callback runs any more.
  mpv_render_context_free(context);
}

MpvSoftwareRenderContext::MpvSoftwareRenderContext(Key, std::function<void()> onUpdate)
    : update_(std::move(onUpdate)) {}

MpvSoftwareRenderContext::~MpvSoftwareRenderContext() = default;

std::unique_ptr<MpvSoftwareRenderContext> MpvSoftwareRenderContext::create(mpv_handle* handle,
                                                                           std::function<void()> onUpdate) {
  auto made = std::make_unique<MpvSoftwareRenderContext>(Key(), std::move(onUpdate));
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* created = nullptr;
  if (mpv_render_context_create(&created, handle, parameters) < 0) return nullptr;
  made->context_.reset(created);
  mpv_render_context_set_update_callback(created, &MainLoopWakeup::notify, made->update_.callbackData());
  return made;
}

std::size_t MpvSoftwareRenderContext::strideFor(int width) {
  // A negative width counts as 0 instead of wrapping to a huge unsigned value, and widening before
  // the multiplication avoids int overflow.
  const std::size_t bytes = static_cast<std::size_t>(width > 0 ? width : 0) * 4;
  // Rounds up to a multiple of 64: width 100 needs 400 bytes and gives 448, while width 16 needs
  // exactly 64 and stays there.
  return (bytes + alignment - 1) / alignment * alignment;
}

bool MpvSoftwareRenderContext::takeUpdate() {
  return (mpv_render_context_update(context_.get()) & MPV_RENDER_UPDATE_FRAME) != 0;
}

bool MpvSoftwareRenderContext::render(int width, int height, std::size_t stride, void* pixels) {
  // A wider stride is accepted if it is a multiple of 64, so width 100 may use 448 or 512. The
  // buffer's total size cannot be checked here; it must hold height rows of stride bytes. A
  // rejected call never reaches mpv, so a queued frame stays queued.
  if (width <= 0 || height <= 0 || pixels == nullptr || stride < strideFor(width) || stride % alignment != 0 ||
      reinterpret_cast<std::uintptr_t>(pixels) % alignment != 0) {
    return false;
  }
  int size[2] = {width, height};
  // "bgra" rather than "bgr0": its fourth byte is a real, opaque alpha, so
  // a toolkit can take the pixels as they are.
  char format[] = "bgra";
  // Waiting for the frame's display time would stall the main loop.
  int block = 0;
  // The stride is passed by address, but the pixel pointer is passed as it is.
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},
      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, pixels},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  return mpv_render_context_render(context_.get(), parameters) >= 0;
}

void MpvSoftwareRenderContext::skipFrame() { MpvRenderContext::skipFrameOf(context_.get()); }
