#include "toolkit/ApplicationStyle.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>

// From the compiled resource bundle; registered by hand because a static
// library's self-registering constructor would be dropped by the linker.
extern "C" void velmora_toolkit_register_resource(void);

namespace {

void registerResources() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  velmora_toolkit_register_resource();
}

}  // namespace

void ApplicationStyle::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto display = Gdk::Display::get_default();
  if (!display) {
    registerResources();
    return;
  }
  addStyleSheet("velmora.css");
  Gtk::IconTheme::get_for_display(display)->add_resource_path("/org/velmora/Velmora/icons");
}

Glib::RefPtr<Gtk::CssProvider> ApplicationStyle::addStyleSheet(const std::string& name) {
  registerResources();
  auto display = Gdk::Display::get_default();
  if (!display) return {};
  auto css = Gtk::CssProvider::create();
  css->load_from_resource("/org/velmora/Velmora/style/" + name);
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return css;
}
