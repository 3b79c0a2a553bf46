#include "toolkit/ApplicationStyle.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>

// From the compiled resource bundle; registered by hand because a static
// library's self-registering constructor would be dropped by the linker.
extern "C" void velmora_toolkit_register_resource(void);

namespace {

constexpr const char* applicationStyle = R"css(
.velmora-surface-black { background-color: black; }
window.velmora-player-window { background: none; }
window.velmora-player-window > menubar { background-color: @theme_bg_color; }
.velmora-open-media { background: none; border: none; box-shadow: none; padding: 0; }
.velmora-open-media:hover, .velmora-open-media:active { background: none; }
.velmora-open-media-symbol { color: white; opacity: 0.38; }
.velmora-open-media-title { color: rgba(255, 255, 255, 0.72); font-weight: bold; font-size: 1.15em; }
.velmora-open-media-hint { color: rgba(255, 255, 255, 0.45); font-size: 0.85em; }
.velmora-buffering { color: rgba(255, 255, 255, 0.85); font-size: 0.85em; font-weight: 500;
                     text-shadow: 0 1px 3px rgba(0, 0, 0, 0.9); }
.velmora-buffering spinner { color: white; -gtk-icon-shadow: 0 1px 3px rgba(0, 0, 0, 0.9); }
.velmora-finder-button { min-width: 28px; min-height: 22px; padding: 0; }
)css";

}  // namespace

void ApplicationStyle::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  velmora_toolkit_register_resource();
  auto display = Gdk::Display::get_default();
  if (!display) return;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(applicationStyle);
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  Gtk::IconTheme::get_for_display(display)->add_resource_path("/org/velmora/Velmora/icons");
}
