#include "support/gtk/GtkTestEnvironment.h"

#include "toolkit/ApplicationStyle.h"

Glib::RefPtr<Gtk::Application> gtkTestApplication() {
  static Glib::RefPtr<Gtk::Application> application = [] {
    // Creating the application initialises gtkmm's wrappers; registering it
    // initialises GTK on the display.
    auto created = Gtk::Application::create("org.velmora.Tests", Gio::Application::Flags::NON_UNIQUE);
    created->register_application();
    gtk_init();
    // As the application does at start-up: the black ground and our symbols.
    ApplicationStyle::install();
    return created;
  }();
  return application;
}
