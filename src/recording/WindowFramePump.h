#pragma once

#include <cstdint>
#include <functional>

#include <gtkmm/window.h>

#include "platform/GObjectPtr.h"
#include "platform/Lifetime.h"
#include "platform/ScopedConnection.h"
#include "recording/CaptureSetup.h"
#include "recording/CapturedVideoFrame.h"

typedef struct _GdkFrameClock GdkFrameClock;
typedef struct _GdkPaintable GdkPaintable;

// Pictures of a fixed area of a window, taken from the window's own widget
// tree rendered offscreen after GTK paints a frame, at most 30 a second.
// Whatever the window shows there appears (the native player's GL area, a
// web player, overlays); the pointer and other windows never do, and a
// player widget replaced during the recording keeps being recorded. Main
// thread only; the window must outlive the pump.
class WindowFramePump {
public:
  // Runs on the main loop for each picture; it must return quickly.
  using FrameHandler = std::function<void(CapturedVideoFrame)>;
  // Runs on the main loop once, when the window is hidden or goes away; no
  // picture follows.
  using EndHandler = std::function<void()>;

  WindowFramePump(Gtk::Window& window, const CaptureSetup& setup);
  WindowFramePump(const WindowFramePump&) = delete;
  WindowFramePump& operator=(const WindowFramePump&) = delete;
  ~WindowFramePump();

  void start(FrameHandler onFrame, EndHandler onEnd);
  void stop();

private:
  static void afterPaint(GdkFrameClock* clock, gpointer self);
  void capture();
  void end();

  Gtk::Window& window_;
  const CaptureSetup setup_;
  GObjectPtr<GdkPaintable> paintable_;
  GObjectPtr<GdkFrameClock> clock_;
  gulong afterPaintHandler_ = 0;
  guint tickCallback_ = 0;
  ScopedConnection unmapConnection_;
  std::int64_t nextCaptureDue_ = 0;
  bool capturePending_ = false;
  FrameHandler onFrame_;
  EndHandler onEnd_;
  Lifetime lifetime_;
};
