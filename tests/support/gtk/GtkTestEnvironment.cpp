#include "support/gtk/GtkTestEnvironment.h"

Glib::RefPtr<Gtk::Application> gtkTestApplication() {
  static Glib::RefPtr<Gtk::Application> application = [] {
    // Creating the application initialises gtkmm's wrappers; registering it
    // initialises GTK on the display.
    auto created = Gtk::Application::create("org.velmora.Tests", Gio::Application::Flags::NON_UNIQUE);
    created->register_application();
    gtk_init();
    return created;
  }();
  return application;
}
