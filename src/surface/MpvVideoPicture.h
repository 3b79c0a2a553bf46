#pragma once

#include <cstdint>
#include <memory>

#include <cairomm/surface.h>
#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <sigc++/sigc++.h>

#include "platform/GObjectPtr.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/MpvSoftwareRenderContext.h"
#include "surface/MpvVideoOutput.h"

// Draws the picture of an MpvMediaPlayer (made with the "libmpv" video
// output) without OpenGL: mpv scales and converts each new frame on the CPU
// into memory at the widget's pixel size, and the widget shows it as a
// memory texture. Under a software GL stack this costs less than mpv's GL
// drawing plus GTK's compositing of a GL area, and with GTK's cairo renderer
// nothing is drawn with GL; MpvVideoArea stays the choice with a GPU.
//
// The render context is made with the widget, so a file opened before the
// widget is in any window opens, probes and decodes meanwhile. The player
// must outlive the widget: the render context has to be freed before the mpv
// handle. Placement (fit, fill, zoom, pan) is the player's, as for the GL area.
//
// As a picture tap it copies the asked part of the frame it shows from the
// memory mpv drew into, as the frame is drawn.
class MpvVideoPicture final : public Gtk::Widget, public MpvVideoOutput {
public:
  explicit MpvVideoPicture(MpvMediaPlayer& player);
  ~MpvVideoPicture() override;
  MpvVideoPicture(const MpvVideoPicture&) = delete;
  MpvVideoPicture& operator=(const MpvVideoPicture&) = delete;

  // Whether mpv can draw here.
  bool hasRenderContext() const override { return static_cast<bool>(renderContext_); }
  Gtk::Widget& widget() override { return *this; }
  bool canBeRead() const override { return hasRenderContext() && get_mapped(); }
  void readAsShown() override;

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:

  // Runs on the main loop when mpv's update callback came (on any thread),
  // once for however many came; never after the context is freed.
  void handleUpdate();
  // Draws mpv's current frame at the widget's pixel size; false when the
  // widget has no size yet or the memory could not be had.
  bool renderPicture();
  // Serves the waiting read from the frame shown, if it is due.
  void serveRead();
  // Whether GTK draws this widget's window with cairo rather than OpenGL.
  bool drawnWithCairo();

  std::unique_ptr<MpvSoftwareRenderContext> renderContext_;
  GObjectPtr<GdkTexture> picture_;
  // The same memory for cairo, which paints it as it is: GTK's cairo
  // renderer would convert a texture's every pixel through floats first.
  Cairo::RefPtr<Cairo::ImageSurface> pictureSurface_;
  // The memory of picture_, which the texture keeps.
  const std::uint8_t* pixels_ = nullptr;
  std::size_t stride_ = 0;
};
