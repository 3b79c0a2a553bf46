#pragma once

#include <gtkmm/application.h>

// Initialises GTK and gtkmm once for a test binary that shows widgets: a
// non-unique application, so parallel tests never find each other, with the
// application's style installed as Velmora installs it at start-up.
Glib::RefPtr<Gtk::Application> gtkTestApplication();
