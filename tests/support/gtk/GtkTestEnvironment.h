#pragma once

#include <gtkmm/application.h>

// Initialises GTK and gtkmm once for a test binary that shows widgets: a
// non-unique application, so parallel tests never find each other.
Glib::RefPtr<Gtk::Application> gtkTestApplication();
