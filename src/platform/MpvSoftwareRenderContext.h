#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/MainLoopWakeup.h"

struct mpv_handle;
struct mpv_render_context;

// mpv's software render API: mpv scales and converts the picture of the
// player that made it (MpvMediaPlayer::createSoftwareRenderContext) on the
// CPU into memory the caller owns. No GL context is needed, so it can be made
// before any window exists, and a toolkit can show the pixels as an image.
// mpv starts a picture only while a render context exists, and drops it when
// the context goes away.
//
// Main thread only. The render context must be freed before its player: the
// mpv handle may not go while a render context of it exists.
class MpvSoftwareRenderContext {
public:
  // Only the player makes one; the key keeps everyone else out.
  class Key {
    friend class MpvSoftwareRenderContext;
    explicit Key() = default;
  };
  MpvSoftwareRenderContext(Key, std::function<void()> onUpdate);

  // Returns only once no update callback runs any more; an update already
  // posted to the main loop then does nothing.
  ~MpvSoftwareRenderContext();
  MpvSoftwareRenderContext(const MpvSoftwareRenderContext&) = delete;
  MpvSoftwareRenderContext& operator=(const MpvSoftwareRenderContext&) = delete;

  // Rows start on this many bytes, as mpv's fast paths want, and so does the
  // memory drawn into.
  static constexpr std::size_t alignment = 64;
  // The bytes of one row of `width` pixels, padded to the alignment.
  static std::size_t strideFor(int width);

  // Whether mpv has a new frame to draw. Call once each time the update
  // handler runs; it also lets mpv know its update was seen.
  bool takeUpdate();
  // Draws width × height pixels, 4 bytes each in blue, green, red, alpha
  // order, into `pixels` (aligned, rows `stride` bytes apart, at least
  // strideFor(width)), never waiting for the frame's display time. The
  // picture is placed as in any of mpv's outputs; the bars beside it are
  // transparent black. Returns whether mpv drew (false for a size it cannot
  // draw or misaligned memory).
  bool render(int width, int height, std::size_t stride, void* pixels);
  // Takes the queued frame without drawing it: mpv waits for each frame to
  // be taken, so a picture nobody sees keeps playback at its pace this way.
  void skipFrame();

private:
  friend class MpvMediaPlayer;
  struct ContextDeleter {
    void operator()(mpv_render_context* context) const;
  };

  // Made by the player; nothing when mpv has no software renderer. `onUpdate`
  // runs on the main loop, never inside this call.
  static std::unique_ptr<MpvSoftwareRenderContext> create(mpv_handle* handle, std::function<void()> onUpdate);

  // mpv's update callback, which may come on any thread, is coalesced here
  // to one main-loop source; declared first so that it outlives the context.
  MainLoopWakeup update_;
  std::unique_ptr<mpv_render_context, ContextDeleter> context_;
};
