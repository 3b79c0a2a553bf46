#include "support/gtk/WindowManager.h"

#include <string>

#include <gdkmm/display.h>
#include <gdkmm/surface.h>
#include <gtest/gtest.h>

#include "platform/GLibPtr.h"
#include "support/MainLoop.h"

// Last: Xlib defines macros (None, Status, True …) that clash with C++ names.
#include <gdk/x11/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

// A configuration of its own, so that no user's or system's one changes how
// the tests' windows are placed and moved: no mouse or key bindings (clicks
// reach the windows without passing through a grab of the window manager),
// no resistance at the screen edges, new windows centred.
constexpr const char* openboxConfiguration = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <mouse></mouse>
  <keyboard></keyboard>
</openbox_config>
)xml";

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// Frees what Xlib hands out.
struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// The window a window manager names in the root window's
// _NET_SUPPORTING_WM_CHECK, or 0.
Window supportingWindowManagerCheck(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long itemCount = 0;
  unsigned long bytesLeft = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display),
                                        XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                        XA_WINDOW, &type, &format, &itemCount, &bytesLeft, &data);
  const std::unique_ptr<unsigned char, XFreeDeleter> owner(data);
  if (status != Success || type != XA_WINDOW || format != 32 || itemCount != 1) return 0;
  return *reinterpret_cast<Window*>(data);
}

NeverDestroyed<std::unique_ptr<WindowManager>> sharedWindowManager;

// Ends the shared window manager after the last test, while the main loop and
// the display it needs are still there.
class SharedWindowManagerEnvironment final : public ::testing::Environment {
public:
  void TearDown() override { sharedWindowManager.get().reset(); }
};

// GoogleTest owns the environment.
[[maybe_unused]] ::testing::Environment* const sharedWindowManagerEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedWindowManagerEnvironment);

}  // namespace

bool WindowManager::displayIsX11() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

WindowManager& WindowManager::shared() {
  auto& instance = sharedWindowManager.get();
  if (!instance) instance = std::make_unique<WindowManager>();
  return *instance;
}

WindowManager::WindowManager() {
  if (isRunning()) return;
  configuration_ = std::make_unique<TemporaryDirectory>();
  const auto configurationFile = *configuration_ / "rc.xml";
  writeFile(configurationFile, openboxConfiguration);
  // No session manager: the test's session has none to talk to.
  openbox_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"openbox", "--sm-disable", "--config-file", configurationFile.string()});
  if (!openbox_->started()) return;
  runMainLoopUntil([this] { return isRunning() || openbox_->hasExited(); });
}

WindowManager::~WindowManager() {
  if (!openbox_) return;
  openbox_.reset();

  // The X server lets the selection go only once it has seen openbox's
  // connection close, a moment after the process ended; whoever looks next
  // must not find it still taken.
  runMainLoopUntil([this] { return !isRunning(); });
}

bool WindowManager::isRunning() const {
  // A window manager holds the selection WM_Sn of the screen it manages
  // (ICCCM 2.8), which goes with its owner, and names the window holding it in
  // _NET_SUPPORTING_WM_CHECK once it has taken the root window over; the
  // property alone may be left over from one that has gone.
  Display* display = xDisplay();
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
  return owner != 0 && supportingWindowManagerCheck(display) == owner;
}

bool WindowManager::manages(Gtk::Window& window) const {
  if (!window.get_mapped()) return false;
  const auto surface = window.get_surface();
  if (!surface) return false;
  Display* display = xDisplay();
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int childCount = 0;
  if (!XQueryTree(display, gdk_x11_surface_get_xid(surface->gobj()), &root, &parent, &children, &childCount)) {
    return false;
  }
  const std::unique_ptr<Window, XFreeDeleter> childOwner(children);
  return parent != root;
}

unsigned long WindowManager::xWindow(Gtk::Window& window) {
  const auto surface = window.get_surface();
  return surface ? gdk_x11_surface_get_xid(surface->gobj()) : 0;
}

unsigned long WindowManager::transientFor(Gtk::Window& window) {
  Window owner = 0;
  if (const Window self = xWindow(window); !self || !XGetTransientForHint(xDisplay(), self, &owner)) return 0;
  return owner;
}
