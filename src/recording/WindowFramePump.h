#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <gtkmm/window.h>

#include "platform/GObjectPtr.h"
#include "platform/Lifetime.h"
#include "platform/ScopedConnection.h"
#include "recording/CaptureSetup.h"
#include "recording/CapturedVideoFrame.h"
#include "toolkit/PlayerSurfaceRegistry.h"

typedef struct _GdkFrameClock GdkFrameClock;
typedef struct _GdkPaintable GdkPaintable;

// Pictures of a fixed area of a window, at most 30 a second. Whatever the
// window shows there appears (the native player's GL area, a web player,
// overlays); the pointer and other windows never do, and a player widget
// replaced during the recording keeps being recorded.
//
// While the registered player has a picture tap that alone shows the whole
// area (in the window, not turned, nothing drawn over it), each picture is
// read from the player's framebuffer as it is drawn. Otherwise the window's
// own widget tree is rendered offscreen after GTK paints a frame, which costs
// a render of everything in the area. The choice is made again for every
// picture. Main thread only; the window and the registry must outlive the
// pump.
class WindowFramePump {
public:
  // Runs on the main loop for each picture; it must return quickly.
  using FrameHandler = std::function<void(CapturedVideoFrame)>;
  // Runs on the main loop once, when the window is hidden or goes away; no
  // picture follows.
  using EndHandler = std::function<void()>;

  WindowFramePump(Gtk::Window& window, PlayerSurfaceRegistry& registry, const CaptureSetup& setup);
  WindowFramePump(const WindowFramePump&) = delete;
  WindowFramePump& operator=(const WindowFramePump&) = delete;
  ~WindowFramePump();

  void start(FrameHandler onFrame, EndHandler onEnd);
  void stop();

private:
  static void afterPaint(GdkFrameClock* clock, gpointer self);
  void pictureDue(std::int64_t now);
  void capture();
  void end();
  // The registered player's tap and the area's place in its framebuffer, if
  // the tap alone shows the whole area now.
  PlayerPictureTap* readableTap(PlayerPictureTap::Region& region);
  void askForPicture(PlayerPictureTap& tap, const PlayerPictureTap::Region& region, std::int64_t notBefore);
  void pictureRead(CapturedVideoFrame frame, const PlayerPictureTap::Region& region);
  void askForOwedPictureAsShown();
  void handOnOwedPicture();
  // Hands on the picture read and asks for the next one.
  void handOn(PlayerPictureTap& tap, const PlayerPictureTap::Region& region);
  // Takes this picture from the window's offscreen render, on the next turn.
  void renderWindow();
  void forgetTap();
  void emit(CapturedVideoFrame frame);

  Gtk::Window& window_;
  PlayerSurfaceRegistry& registry_;
  const CaptureSetup setup_;
  GObjectPtr<GdkPaintable> paintable_;
  GObjectPtr<GdkFrameClock> clock_;
  gulong afterPaintHandler_ = 0;
  guint tickCallback_ = 0;
  ScopedConnection unmapConnection_;
  std::int64_t nextCaptureDue_ = 0;
  bool capturePending_ = false;
  // A picture read from the tap that is not handed on yet, and the region
  // it was read from.
  std::optional<CapturedVideoFrame> read_;
  PlayerPictureTap::Region readRegion_;
  // A picture was due but none had been read: the next one read goes out
  // as it comes; a frame later the tap is asked for it as it stands.
  bool owed_ = false;
  bool askedAsShown_ = false;
  // The owed picture was read: it goes out after this frame is painted.
  bool owedReadDone_ = false;
  FrameHandler onFrame_;
  EndHandler onEnd_;
  Lifetime lifetime_;
};
