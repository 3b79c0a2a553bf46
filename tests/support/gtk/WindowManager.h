#pragma once

#include <memory>

#include <gtkmm/window.h>

#include "support/TemporaryDirectory.h"
#include "support/gtk/ChildProcess.h"

// A window manager on the test's X11 display. GTK only asks for a window move
// or full screen; a window manager carries it out, and without one nothing
// happens. If none runs yet, this starts openbox and waits until it has taken
// the screen; it ends the openbox it started when destroyed, and leaves one
// that ran before alone.
//
// The openbox started here has a configuration of its own: it centres new
// windows, binds no mouse button (clicks reach the windows without a detour
// through a grab of its own) and moves a window exactly with the pointer,
// never held back at a screen edge.
//
// Use it after GTK is initialised, on an X11 display only (displayIsX11()).
// Main thread only.
class WindowManager {
public:
  // Whether GTK's default display is an X11 one.
  static bool displayIsX11();
  // The one of the test process, made on first use and ended after the last
  // test. One for the whole process: in a process that saw a window manager
  // end, the first window shown under the next one at times never gets its
  // size.
  static WindowManager& shared();

  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether a window manager owns the screen now.
  bool isRunning() const;
  // Whether `window` is mapped and in a frame of the window manager: from
  // then on it stays where the window manager put it until something moves it.
  bool manages(Gtk::Window& window) const;

  // The X window of a realized `window`, and the one it names as its owner
  // in WM_TRANSIENT_FOR (0 for none), as the window manager reads them.
  static unsigned long xWindow(Gtk::Window& window);
  static unsigned long transientFor(Gtk::Window& window);

private:
  // Holds openbox's configuration while it runs.
  std::unique_ptr<TemporaryDirectory> configuration_;
  std::unique_ptr<ChildProcess> openbox_;
};
