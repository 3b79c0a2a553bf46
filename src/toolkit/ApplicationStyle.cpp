/*
 * Loads style sheets from the bundled resources into the default display. Both entry points
 * register the resources first, because a sheet or icon is found by its resource path only after
 * that.
 */
#include "toolkit/ApplicationStyle.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>

#include "toolkit/ToolkitResources.h"

void ApplicationStyle::install() {
  static bool installed = false;
  if (installed) return;
  // Set before the display is looked up, so a first call without a display also counts as the one
  // installation.
  installed = true;
  auto display = Gdk::Display::get_default();
  if (!display) {
    ToolkitResources::registerOnce();
    return;
  }
  addStyleSheet("velmora.css");
  Gtk::IconTheme::get_for_display(display)->add_resource_path("/org/velmora/Velmora/icons");
}

Glib::RefPtr<Gtk::CssProvider> ApplicationStyle::addStyleSheet(const std::string& name) {
  ToolkitResources::registerOnce();
  auto display = Gdk::Display::get_default();
  if (!display) return {};
  auto css = Gtk::CssProvider::create();
  css->load_from_resource("/org/velmora/Velmora/style/" + name);
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return css;
}
