#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <gdkmm/glcontext.h>
#include <gtkmm/glarea.h>
#include <sigc++/sigc++.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/MpvRenderContext.h"
#include "surface/MpvVideoOutput.h"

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
// As a picture tap it reads the framebuffer mpv has just drawn into, in the
// same frame, so a recording costs one read of the pixels it keeps.
class MpvVideoArea final : public Gtk::GLArea, public MpvVideoOutput {
public:
  explicit MpvVideoArea(MpvMediaPlayer& player);
  ~MpvVideoArea() override;
  MpvVideoArea(const MpvVideoArea&) = delete;
  MpvVideoArea& operator=(const MpvVideoArea&) = delete;

  // Makes the GL context the area draws with, and mpv's render context in
  // it, before the area is in a window: a file opened at launch then opens,
  // probes and decodes while the window is built, and shows its picture in
  // the window's first frames. The context is kept for the area's life,
  // through every realize. When it cannot be made, the area makes one of
  // its own each time it is realized, as it does unprepared.
  void prepareRenderContext() override;

  // Whether mpv can draw here now (prepared or realized, and GL works).
  bool hasRenderContext() const override { return static_cast<bool>(renderContext_); }
  Gtk::Widget& widget() override { return *this; }

  bool canBeRead() const override { return hasRenderContext() && get_mapped(); }
  void readAsShown() override { queue_render(); }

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

  // The prepared GL context, if any; declared before the render context,
  // which must go while it is still there.
  Glib::RefPtr<Gdk::GLContext> preparedContext_;
  std::unique_ptr<MpvRenderContext> renderContext_;
};
