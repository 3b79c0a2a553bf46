#include "toolkit/ApplicationStyle.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>

// From the compiled resource bundle; registered by hand because a static
// library's self-registering constructor would be dropped by the linker.
extern "C" void velmora_toolkit_register_resource(void);

void ApplicationStyle::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  velmora_toolkit_register_resource();
  auto display = Gdk::Display::get_default();
  if (!display) return;
  auto css = Gtk::CssProvider::create();
  css->load_from_resource("/org/velmora/Velmora/style/velmora.css");
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  Gtk::IconTheme::get_for_display(display)->add_resource_path("/org/velmora/Velmora/icons");
}
