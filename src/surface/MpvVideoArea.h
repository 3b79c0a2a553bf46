#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <gdkmm/glcontext.h>
#include <gtkmm/glarea.h>
#include <sigc++/sigc++.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/MpvRenderContext.h"
#include "toolkit/PlayerPictureTap.h"

// Draws the picture of an MpvMediaPlayer (made with the "libmpv" video
// output) through mpv's OpenGL render API.
//
// mpv starts a picture only while a render context exists, and drops it when
// the context goes away, so the app keeps one area for the window's life and
// moves it between views. GTK unrealizes a widget that is unparented, which
// frees the context; the next realize makes a new one and brings back the
// picture of an item that lost it meanwhile. Hiding keeps the context, and
// so does an unparented area whose context was prepared (prepareRenderContext).
//
// The player must outlive the area: the render context has to be freed
// before the mpv handle.
//
// As a picture tap it reads the framebuffer mpv has just drawn into, in the
// same frame, so a recording costs one read of the pixels it keeps.
class MpvVideoArea final : public Gtk::GLArea, public PlayerPictureTap {
public:
  explicit MpvVideoArea(MpvMediaPlayer& player);
  ~MpvVideoArea() override;
  MpvVideoArea(const MpvVideoArea&) = delete;
  MpvVideoArea& operator=(const MpvVideoArea&) = delete;

  // Whether the picture fills the area, cut at two edges (mpv's panscan 1),
  // or fits inside it with bars (panscan 0). Fit at first.
  void setAspectFill(bool fill);
  bool aspectFill() const { return aspectFill_; }

  // The picture scaled by 2^zoom about its fitted or filled place and moved by
  // shares of its scaled width and height (mpv's video-zoom and video-pan-x/y).
  // A view that shows only part of a larger picture sizes the area to that
  // part and moves the picture in it, so mpv draws no pixel that is cut off.
  // None at first.
  struct PictureOffset {
    double zoom = 0;
    double panX = 0;
    double panY = 0;
    bool operator==(const PictureOffset&) const = default;
  };
  void setPictureOffset(const PictureOffset& offset);
  const PictureOffset& pictureOffset() const { return pictureOffset_; }

  // Makes the GL context the area draws with, and mpv's render context in
  // it, before the area is in a window: a file opened at launch then opens,
  // probes and decodes while the window is built, and shows its picture in
  // the window's first frames. The context is kept for the area's life,
  // through every realize. When it cannot be made, the area makes one of
  // its own each time it is realized, as it does unprepared.
  void prepareRenderContext();

  // Whether mpv can draw here now (prepared or realized, and GL works).
  bool hasRenderContext() const { return static_cast<bool>(renderContext_); }
  // Frames handed over by mpv and drawn here (not redraws at a new size).
  std::uint64_t videoFramesRendered() const { return videoFramesRendered_; }

  // Emitted on the main loop when mpv has a new frame, before it is drawn;
  // the picture's size may have changed with it.
  sigc::signal<void()>& signalFrameReady() { return frameReady_; }

  Gtk::Widget& tapWidget() override { return *this; }
  bool canBeRead() const override { return hasRenderContext() && get_mapped(); }
  void readPicture(Region region, std::int64_t notBefore, Reader reader) override;
  void redraw() override { queue_render(); }
  // Pictures handed to tap readers.
  std::uint64_t picturesRead() const { return picturesRead_; }

protected:
  void on_realize() override;
  void on_unrealize() override;
  bool on_render(const Glib::RefPtr<Gdk::GLContext>& context) override;
  Glib::RefPtr<Gdk::GLContext> on_create_context() override;

private:
  void createRenderContext();
  void freeRenderContext();
  // Runs on the main loop when mpv's update callback came (on any thread),
  // once for however many came; never after the context is freed.
  void handleUpdate();
  void skipFrame();
  // Makes the context mpv's render context lives in current.
  void makeRenderingCurrent();

  // Serves the waiting read from the framebuffer just drawn, if it is due.
  void serveRead(int framebufferWidth, int framebufferHeight);

  struct PendingRead {
    Region region;
    std::int64_t notBefore = 0;
    Reader reader;
  };

  MpvMediaPlayer& player_;
  // The prepared GL context, if any; declared before the render context,
  // which must go while it is still there.
  Glib::RefPtr<Gdk::GLContext> preparedContext_;
  std::unique_ptr<MpvRenderContext> renderContext_;
  bool aspectFill_ = false;
  PictureOffset pictureOffset_;
  std::uint64_t videoFramesRendered_ = 0;
  std::optional<PendingRead> pendingRead_;
  std::uint64_t picturesRead_ = 0;
  sigc::signal<void()> frameReady_;
};
