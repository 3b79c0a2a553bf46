#include "recording/RecordingPanelWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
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
#include "toolkit/ApplicationStyle.h"

// After the toolkit headers: Xlib defines macros that clash with them.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace {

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

// Once mapped: the panel takes no keyboard input. GTK has just written the
// window's hints; only the input hint changes. Dropping the rest would take
// the panel out of Velmora's window group, and a window manager that holds a
// utility window as transient for its group (openbox does) crashes when
// such a window leaves the group.
void refuseX11Input(GdkSurface* surface) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const ::Window xid = gdk_x11_surface_get_xid(surface);
  XWMHints* written = XGetWMHints(display, xid);
  XWMHints hints = written ? *written : XWMHints{};
  if (written) XFree(written);
  hints.flags |= InputHint;
  hints.input = False;
  XSetWMHints(display, xid, &hints);
  XFlush(display);
}

// Whether a window manager holds the screen: it owns the selection WM_S<n>.
bool windowManagerRuns(Display* display) {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  return XGetSelectionOwner(display, atom(display, selection.c_str())) != 0;
}

// In the window's pixels.
struct FrameExtents {
  long left = 0;
  long right = 0;
  long top = 0;
  long bottom = 0;
};

// The frame around the panel once a window manager manages it: the extents
// it names in _NET_FRAME_EXTENTS, or none for one that names none but has
// taken the panel into a frame window of its own. Nothing until the window
// manager has shown the panel, which it does once it has placed it.
std::optional<FrameExtents> managedFrame(Display* display, ::Window xid) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, xid, atom(display, "_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                                        &type, &format, &count, &remaining, &data);
  std::optional<FrameExtents> frame;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    frame = FrameExtents{values[0], values[1], values[2], values[3]};
  }
  if (data) XFree(data);
  if (frame) return frame;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int childCount = 0;
  if (!XQueryTree(display, xid, &root, &parent, &children, &childCount)) return std::nullopt;
  if (children) XFree(children);
  if (parent != root) return FrameExtents{};
  return std::nullopt;
}

// A client message to the window manager about the panel; it only acts on a
// window it manages already.
void askWindowManager(Display* display, ::Window xid, const char* message, const std::array<long, 5>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = atom(display, message);
  event.xclient.format = 32;
  std::copy(data.begin(), data.end(), event.xclient.data.l);
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Asks the window manager to keep the panel above other windows and on every
// desktop. Window managers differ in which they honour: _NET_WM_DESKTOP
// "all" is the desktops' own word, sticky the viewport's.
void keepX11PanelAbove(Display* display, ::Window xid) {
  // The 1 after the values says a normal application asks.
  constexpr long add = 1;  // _NET_WM_STATE_ADD
  askWindowManager(display, xid, "_NET_WM_STATE",
                   {add, static_cast<long>(atom(display, "_NET_WM_STATE_ABOVE")),
                    static_cast<long>(atom(display, "_NET_WM_STATE_STICKY")), 1, 0});
  constexpr long everyDesktop = 0xFFFFFFFF;
  askWindowManager(display, xid, "_NET_WM_DESKTOP", {everyDesktop, 1, 0, 0, 0});
}

// Moves the panel, with its frame, 18 px inside the top-right corner of the
// work area of the main window's monitor. A window manager places the frame
// where a managed window asks to go (north-west gravity).
void moveX11PanelToCorner(GdkSurface* surface, Gtk::Window& mainWindow, int width, const FrameExtents& frame) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  auto mainSurface = mainWindow.get_surface();
  GdkMonitor* monitor = mainSurface ? gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface),
                                                                          mainSurface->gobj())
                                    : nullptr;
  if (!GDK_IS_X11_MONITOR(monitor)) return;
  GdkRectangle area{};
  gdk_x11_monitor_get_workarea(monitor, &area);
  const int scale = std::max(gdk_surface_get_scale_factor(surface), 1);
  const long frameWidth = long{width} * scale + frame.left + frame.right;
  XMoveWindow(display, gdk_x11_surface_get_xid(surface),
              static_cast<int>(long{area.x + area.width - cornerInset} * scale - frameWidth),
              (area.y + cornerInset) * scale);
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
  int width = narrowWidth;
  std::function<void()> onStop;
  std::vector<ScopedConnection> connections;
  // Watches the X11 events of the display until the panel is placed.
  GdkDisplay* xDisplay = nullptr;
  gulong xEventHandler = 0;
  bool placed = false;

  ~Panel() { stopWatchingX11(); }
  void stopWatchingX11() {
    if (xEventHandler != 0) g_signal_handler_disconnect(xDisplay, xEventHandler);
    xEventHandler = 0;
  }
};

RecordingPanelWindow::RecordingPanelWindow(Gtk::Window& mainWindow, Scheduler& scheduler)
    : mainWindow_(mainWindow), scheduler_(scheduler), style_(ApplicationStyle::addStyleSheet("recording-panel.css")) {}

RecordingPanelWindow::~RecordingPanelWindow() {
  hide();
  auto display = Gdk::Display::get_default();
  if (display && style_) Gtk::StyleContext::remove_provider_for_display(display, style_);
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
  panel->width = width == Width::wide ? wideWidth : narrowWidth;
  window.set_default_size(panel->width, height);
  window.add_css_class("velmora-recording-panel");
  if (isX11(window)) {
    panel->connections.emplace_back(window.signal_realize().connect([this] {
      if (panel_) describeX11Panel(panel_->window.get_surface()->gobj());
    }));
    panel->connections.emplace_back(window.signal_map().connect([this] {
      if (!panel_) return;
      GdkSurface* surface = panel_->window.get_surface()->gobj();
      refuseX11Input(surface);
      // Without a window manager nobody manages the panel: it goes where it is moved.
      if (!windowManagerRuns(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)))) placeX11Panel();
    }));
    // A window manager places a window as it takes it over and ignores
    // requests about windows it does not manage yet: the panel is placed once
    // the window manager has framed it.
    panel->xDisplay = window.get_display()->gobj();
    panel->xEventHandler = g_signal_connect(panel->xDisplay, "xevent", G_CALLBACK(&RecordingPanelWindow::xEventArrived), this);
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

int RecordingPanelWindow::xEventArrived(GdkDisplay*, void* xEvent, void* self) {
  auto& owner = *static_cast<RecordingPanelWindow*>(self);
  auto* panel = owner.panel_.get();
  if (!panel || panel->placed || !panel->window.get_surface()) return FALSE;
  GdkSurface* surface = panel->window.get_surface()->gobj();
  const auto& event = *static_cast<const XEvent*>(xEvent);
  if (event.xany.window != gdk_x11_surface_get_xid(surface)) return FALSE;
  const bool framed = event.type == MapNotify || event.type == ConfigureNotify || event.type == ReparentNotify ||
                      (event.type == PropertyNotify &&
                       event.xproperty.atom == atom(event.xany.display, "_NET_FRAME_EXTENTS"));
  if (framed) owner.placeX11Panel();
  // GDK goes on handling the event.
  return FALSE;
}

void RecordingPanelWindow::placeX11Panel() {
  if (!panel_ || panel_->placed || !panel_->window.get_surface()) return;
  GdkSurface* surface = panel_->window.get_surface()->gobj();
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const ::Window xid = gdk_x11_surface_get_xid(surface);
  std::optional<FrameExtents> frame;
  if (windowManagerRuns(display)) {
    frame = managedFrame(display, xid);
    if (!frame) return;
    keepX11PanelAbove(display, xid);
  }
  panel_->placed = true;
  panel_->stopWatchingX11();
  moveX11PanelToCorner(surface, mainWindow_, panel_->width, frame.value_or(FrameExtents{}));
  XFlush(display);
}
