#pragma once

#include <string>

#include <gtkmm/cssprovider.h>

// Velmora's style sheet and its own symbols in the icon theme, for the
// default display. The application installs them once at start-up, before it
// shows a window; tests and benchmarks that show widgets without the
// application install them too. Later calls do nothing. Main thread only,
// once GTK is initialised.
class ApplicationStyle {
public:
  static void install();

  // One more style sheet of the bundle's style folder (data/style/`name`),
  // for the default display, at the application's priority; what the caller
  // removes when it is done with it. Null without a display.
  static Glib::RefPtr<Gtk::CssProvider> addStyleSheet(const std::string& name);
};
