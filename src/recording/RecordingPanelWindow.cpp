#include "recording/RecordingPanelWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gdkmm/display.h>
#include <gdkmm/toplevel.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "platform/ScopedConnection.h"

// After the toolkit headers: Xlib defines macros that clash with them.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace {

constexpr const char* panelStyle = R"css(
window.velmora-recording-panel { background-color: rgba(28, 28, 30, 0.85); }
.velmora-recording-panel-time { color: white; font-weight: 600; font-size: 0.9rem; font-feature-settings: "tnum"; }
.velmora-recording-panel-stop { color: #ff453a; font-size: 0.9rem; min-height: 0; padding: 2px 8px; }
)css";

constexpr int cornerInset = 18;

bool isX11(Gtk::Window& window) { return GDK_IS_X11_DISPLAY(window.get_display()->gobj()); }

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Before the first map, so that the window manager takes the panel as a
// utility window that never takes the focus and stays off the taskbar.
void describeX11Panel(GdkSurface* surface) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const ::Window xid = gdk_x11_surface_get_xid(surface);
  const Atom utility = atom(display, "_NET_WM_WINDOW_TYPE_UTILITY");
  XChangeProperty(display, xid, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&utility), 1);
  gdk_x11_surface_set_skip_taskbar_hint(surface, TRUE);
  gdk_x11_surface_set_skip_pager_hint(surface, TRUE);
  gdk_x11_surface_set_user_time(surface, 0);
}

// Once mapped: the input hint GTK writes at map time is replaced, the
// window manager is asked to keep the panel above others on every desktop,
// and the panel goes to the top-right corner of the main window's work area.
void placeX11Panel(GdkSurface* surface, Gtk::Window& mainWindow, int width) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const ::Window xid = gdk_x11_surface_get_xid(surface);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(display, xid, &hints);

  const Atom state = atom(display, "_NET_WM_STATE");
  for (const char* name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"}) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(atom(display, name));
    event.xclient.data.l[3] = 1;  // A normal application asks.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  auto mainSurface = mainWindow.get_surface();
  GdkMonitor* monitor = mainSurface ? gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface),
                                                                          mainSurface->gobj())
                                    : nullptr;
  if (GDK_IS_X11_MONITOR(monitor)) {
    GdkRectangle area{};
    gdk_x11_monitor_get_workarea(monitor, &area);
    const int scale = std::max(gdk_surface_get_scale_factor(surface), 1);
    XMoveWindow(display, xid, (area.x + area.width - width - cornerInset) * scale, (area.y + cornerInset) * scale);
  }
  XFlush(display);
}

}  // namespace

// One shown panel. The window owns its widgets; the pointers only name the
// ones touched later.
struct RecordingPanelWindow::Panel {
  Gtk::Window window;
  Gtk::Label* label = nullptr;
  Gtk::Button* stop = nullptr;
  Glib::RefPtr<Gtk::GestureDrag> drag;
  bool moving = false;
  std::function<void()> onStop;
  std::vector<ScopedConnection> connections;
};

RecordingPanelWindow::RecordingPanelWindow(Gtk::Window& mainWindow, Scheduler& scheduler)
    : mainWindow_(mainWindow), scheduler_(scheduler), style_(Gtk::CssProvider::create()) {
  style_->load_from_data(panelStyle);
  if (auto display = Gdk::Display::get_default()) {
    Gtk::StyleContext::add_provider_for_display(display, style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
}

RecordingPanelWindow::~RecordingPanelWindow() {
  hide();
  if (auto display = Gdk::Display::get_default()) Gtk::StyleContext::remove_provider_for_display(display, style_);
}

void RecordingPanelWindow::show(Width width, const std::string& text, std::function<void()> onStop) {
  hide();
  auto panel = std::make_unique<Panel>();
  panel->onStop = std::move(onStop);
  auto& window = panel->window;
  window.set_title("Recording");
  window.set_decorated(false);
  window.set_resizable(false);
  window.set_deletable(false);
  const int panelWidth = width == Width::wide ? wideWidth : narrowWidth;
  window.set_default_size(panelWidth, height);
  window.add_css_class("velmora-recording-panel");
  if (isX11(window)) {
    panel->connections.emplace_back(window.signal_realize().connect([this] {
      if (panel_) describeX11Panel(panel_->window.get_surface()->gobj());
    }));
    panel->connections.emplace_back(window.signal_map().connect([this, panelWidth] {
      if (panel_) placeX11Panel(panel_->window.get_surface()->gobj(), mainWindow_, panelWidth);
    }));
  } else {
    // Elsewhere GTK can neither place the panel nor keep it above others:
    // transient for the main window, it at least stays above that one.
    window.set_transient_for(mainWindow_);
  }

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class("velmora-recording-panel-time");
  label->set_margin_start(13);
  label->set_valign(Gtk::Align::CENTER);
  label->set_halign(Gtk::Align::START);
  label->set_hexpand(true);
  auto* stop = Gtk::make_managed<Gtk::Button>("Stop Recording");
  stop->add_css_class("velmora-recording-panel-stop");
  stop->set_margin_end(10);
  stop->set_valign(Gtk::Align::CENTER);
  stop->set_focus_on_click(false);
  content->append(*label);
  content->append(*stop);
  window.set_child(*content);

  // The button claims its own presses, so a drag starts only on the
  // background; the window manager then moves the window with the pointer.
  panel->drag = Gtk::GestureDrag::create();
  panel->connections.emplace_back(panel->drag->signal_drag_begin().connect([this](double, double) {
    if (panel_) panel_->moving = false;
  }));
  panel->connections.emplace_back(panel->drag->signal_drag_update().connect([this](double offsetX, double offsetY) {
    if (!panel_ || panel_->moving) return;
    const int threshold = Gtk::Settings::get_for_display(panel_->window.get_display())
                              ->property_gtk_dnd_drag_threshold()
                              .get_value();
    if (std::hypot(offsetX, offsetY) < threshold) return;
    double startX = 0;
    double startY = 0;
    panel_->drag->get_start_point(startX, startY);
    beginMove(startX, startY);
  }));
  content->add_controller(panel->drag);

  panel->connections.emplace_back(stop->signal_clicked().connect([this] {
    scheduler_.post([this, token = panelLifetime_.token()] {
      if (!token || !panel_) return;
      // A copy, since the callback may hide the panel and so free its own.
      auto onStop = panel_->onStop;
      if (onStop) onStop();
    });
  }));

  panel->label = label;
  panel->stop = stop;
  panel_ = std::move(panel);
  const bool takesFocus = !isX11(panel_->window);
  panel_->window.present();
  // The panel should not keep the keyboard from the player.
  if (takesFocus) mainWindow_.present();
}

void RecordingPanelWindow::setText(const std::string& text) {
  if (panel_) panel_->label->set_text(text);
}

void RecordingPanelWindow::hide() {
  panelLifetime_.renew();
  if (!panel_) return;
  panel_->connections.clear();
  panel_->window.hide();
  panel_.reset();
}

Gtk::Window* RecordingPanelWindow::window() { return panel_ ? &panel_->window : nullptr; }
Gtk::Label* RecordingPanelWindow::label() { return panel_ ? panel_->label : nullptr; }
Gtk::Button* RecordingPanelWindow::stopButton() { return panel_ ? panel_->stop : nullptr; }

void RecordingPanelWindow::beginMove(double startX, double startY) {
  auto& window = panel_->window;
  auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(window.get_surface());
  auto* content = window.get_child();
  if (!toplevel || !content) return;
  double windowX = 0;
  double windowY = 0;
  if (!content->translate_coordinates(window, startX, startY, windowX, windowY)) return;
  // The surface may extend beyond the window's widget by its shadow.
  double surfaceX = 0;
  double surfaceY = 0;
  window.get_surface_transform(surfaceX, surfaceY);
  panel_->moving = true;
  toplevel->begin_move(panel_->drag->get_device(), static_cast<int>(panel_->drag->get_current_button()),
                       windowX + surfaceX, windowY + surfaceY, panel_->drag->get_current_event_time());
  panel_->drag->reset();
}
