#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/cssprovider.h>
#include <gtkmm/window.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "recording/RecordingPanelPort.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

// The REC panel as its own small undecorated window, so that it is never
// part of the main window's picture and so never in a recording: the time
// label in tabular digits and the red "Stop Recording" button, 210 × 48, or
// 310 × 48 when wide. It is dragged by its background.
//
// On X11 the panel is a utility window that takes no focus, stays above
// other windows on every desktop, keeps off the taskbar and pager, and sits
// 18 px inside the top-right corner of the work area of the main window's
// monitor. Under a window manager it is placed, and asked to be kept above,
// once the window manager has taken it into a frame: earlier requests would
// be ignored, or undone as the window manager places it. Elsewhere GTK 4.8
// can neither place a window nor keep it above others: the panel is then
// transient for the main window, which gets the focus back once the panel is
// shown.
//
// Main thread only. `mainWindow` must outlive the panel window. The button
// runs the stop callback on a later main-loop turn through `scheduler`, and
// never after hide(); the callback may call hide() or show().
class RecordingPanelWindow final : public RecordingPanelPort {
public:
  static constexpr int narrowWidth = 210;
  static constexpr int wideWidth = 310;
  static constexpr int height = 48;

  explicit RecordingPanelWindow(Gtk::Window& mainWindow, Scheduler& scheduler = Scheduler::main());
  ~RecordingPanelWindow() override;
  RecordingPanelWindow(const RecordingPanelWindow&) = delete;
  RecordingPanelWindow& operator=(const RecordingPanelWindow&) = delete;

  void show(Width width, const std::string& text, std::function<void()> onStop) override;
  void setText(const std::string& text) override;
  void hide() override;

  // The shown panel's widgets, for tests; null while none is shown.
  Gtk::Window* window();
  Gtk::Label* label();
  Gtk::Button* stopButton();

private:
  struct Panel;

  void beginMove(double startX, double startY);
  // X11: asks to be kept above on every desktop and moves the panel to its corner,
  // once a window manager manages it (at once when none runs).
  void placeX11Panel();
  // GdkX11Display::xevent, before GDK handles the event.
  static int xEventArrived(GdkDisplay* display, void* xEvent, void* self);

  Gtk::Window& mainWindow_;
  Scheduler& scheduler_;
  Glib::RefPtr<Gtk::CssProvider> style_;
  std::unique_ptr<Panel> panel_;
  // Renewed by hide(), so that a click still on its way never stops a later
  // recording.
  Lifetime panelLifetime_;
};
