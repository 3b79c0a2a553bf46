#pragma once

#include <functional>
#include <memory>

#include "platform/MainLoopWakeup.h"

struct mpv_handle;
struct mpv_render_context;

// mpv's OpenGL render API bound to one GL context: mpv draws the picture of
// the player that made it (MpvMediaPlayer::createRenderContext) into
// framebuffers of that context. mpv starts a picture only while a render
// context exists, and drops it when the context goes away.
//
// Main thread only. Every call, destruction included, needs the GL context it
// was made with current: mpv's GL resources go with it. The render context
// must be freed before its player: the mpv handle may not go while a render
// context of it exists.
class MpvRenderContext {
public:
  // Looks an OpenGL function up by name, the way the GL context's platform
  // (EGL or GLX) does.
  using GetProcAddress = void* (*)(const char* name);

  // Only the player makes one; the key keeps everyone else out.
  class Key {
    friend class MpvRenderContext;
    explicit Key() = default;
  };
  MpvRenderContext(Key, GetProcAddress getProcAddress, std::function<void()> onUpdate);

  // Returns only once no update callback runs any more; an update already
  // posted to the main loop then does nothing.
  ~MpvRenderContext();
  MpvRenderContext(const MpvRenderContext&) = delete;
  MpvRenderContext& operator=(const MpvRenderContext&) = delete;

  // Whether mpv has a new frame to draw. Call once each time the update
  // handler runs; it also lets mpv know its update was seen.
  bool takeUpdate();
  // Draws into `framebuffer`, width × height pixels whose rows count from
  // the bottom as GL's do, never waiting for the frame's display time.
  // Returns whether mpv had a frame queued for it, rather than drawing the
  // last one again (as for a new size).
  bool render(int framebuffer, int width, int height);
  // Takes the queued frame without drawing it: mpv waits for each frame to
  // be taken, so a picture nobody sees keeps playback at its pace this way.
  void skipFrame();

private:
  friend class MpvMediaPlayer;
  friend class MpvSoftwareRenderContext;
  struct ContextDeleter {
    void operator()(mpv_render_context* context) const;
  };

  // Made by the player. Nothing when mpv cannot draw with the current GL
  // context. `onUpdate` runs on the main loop, never inside this call.
  static std::unique_ptr<MpvRenderContext> create(mpv_handle* handle, GetProcAddress getProcAddress,
                                                  std::function<void()> onUpdate);
  // skipFrame() of any kind of render context.
  static void skipFrameOf(mpv_render_context* context);

  // mpv's update callback, which may come on any thread, is coalesced here
  // to one main-loop source; declared first so that it outlives the context.
  MainLoopWakeup update_;
  GetProcAddress getProcAddress_;
  std::unique_ptr<mpv_render_context, ContextDeleter> context_;
};
