#pragma once

#include <cstdint>
#include <memory>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <sigc++/sigc++.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/MpvSoftwareRenderContext.h"

// Draws the picture of an MpvMediaPlayer (made with the "libmpv" video
// output) without OpenGL: mpv scales and converts each new frame on the CPU
// into memory at the widget's pixel size, and the widget shows it as a
// memory texture. Under a software GL stack this costs less than mpv's GL
// drawing plus GTK's compositing of a GL area, and with GTK's cairo renderer
// the process never starts EGL; MpvVideoArea stays the choice with a GPU.
//
// The render context is made with the widget, so a file opened before the
// widget is in any window opens, probes and decodes meanwhile. The player
// must outlive the widget: the render context has to be freed before the mpv
// handle. Placement (fit, fill, zoom, pan) is the player's, as for the GL area.
class MpvVideoPicture final : public Gtk::Widget {
public:
  explicit MpvVideoPicture(MpvMediaPlayer& player);
  ~MpvVideoPicture() override;
  MpvVideoPicture(const MpvVideoPicture&) = delete;
  MpvVideoPicture& operator=(const MpvVideoPicture&) = delete;

  // Whether mpv can draw here.
  bool hasRenderContext() const { return static_cast<bool>(renderContext_); }
  // Frames handed over by mpv and drawn here (not redraws at a new size).
  std::uint64_t videoFramesRendered() const { return videoFramesRendered_; }
  // Emitted on the main loop when mpv has a new frame, before it is drawn.
  sigc::signal<void()>& signalFrameReady() { return frameReady_; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  struct TextureUnref {
    void operator()(GdkTexture* texture) const { g_object_unref(texture); }
  };

  // Runs on the main loop when mpv's update callback came (on any thread),
  // once for however many came; never after the context is freed.
  void handleUpdate();
  // Draws mpv's current frame at the widget's pixel size; false when the
  // widget has no size yet or the memory could not be had.
  bool renderPicture();

  MpvMediaPlayer& player_;
  std::unique_ptr<MpvSoftwareRenderContext> renderContext_;
  std::unique_ptr<GdkTexture, TextureUnref> picture_;
  std::uint64_t videoFramesRendered_ = 0;
  sigc::signal<void()> frameReady_;
};
