/*
 * Sets up the look of the toolkit's widgets for the default display: one style sheet, held here as
 * text, and a resource folder of icons. Widgets take part by carrying the class names used in the
 * sheet, and state such as selected, open or shown is expressed by adding a further class. The
 * install runs in a fixed order: the compiled resources are registered first, then the display is
 * looked up, and the sheet and the icon folder are attached to it.
 */
#include "toolkit/ApplicationStyle.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>

// From the compiled resource bundle; registered by hand because a static
// library's self-registering constructor would be dropped by the linker.
extern "C" void velmora_toolkit_register_resource(void);

namespace {

// The sidebar sets both its background and its text colour, so it stays light under a dark theme.
// Its plain label rule matches labels directly, so a colour set on a button does not reach the
// label inside; the button rules therefore name label and image themselves and win by being more
// specific (two classes against one). The player window paints no background, which is why its
// menu bar gets the theme's colour back. A toast stays at opacity 0 until velmora-toast-shown is
// added, and fades over 180 ms both ways.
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
.velmora-main-content { background-color: black; }
.velmora-toast { min-height: 30px; padding: 0 14px; border-radius: 9999px; background-color: rgba(0, 0, 0, 0.82);
                 box-shadow: 0 2px 5px rgba(0, 0, 0, 0.35); color: white; font-size: 12px; font-weight: 500;
                 opacity: 0; transition: opacity 180ms ease-in-out; }
.velmora-toast.velmora-toast-shown { opacity: 1; }
.velmora-sidebar { background-color: white; color: #1e1e1e; }
.velmora-sidebar entry, .velmora-sidebar text { background-color: white; color: #1e1e1e; }
.velmora-sidebar label { color: #1e1e1e; }
.velmora-sidebar popover > contents { background-color: white; color: #1e1e1e; }
.velmora-sidebar button.velmora-section-button { min-height: 23px; min-width: 0; padding: 0 4px; border-radius: 5px;
  background-color: alpha(#1e1e1e, 0.055); border: 0.7px solid alpha(#1e1e1e, 0.12); box-shadow: none; color: #1e1e1e; }
.velmora-sidebar button.velmora-section-button label { font-size: 9px; font-weight: 600; color: #1e1e1e; }
.velmora-sidebar button.velmora-section-button image { -gtk-icon-size: 9px; color: #1e1e1e; }
.velmora-sidebar button.velmora-section-button.velmora-selected { background-color: alpha(#3584e4, 0.14);
  border-color: alpha(#3584e4, 0.5); color: #1c71d8; }
.velmora-sidebar button.velmora-section-button.velmora-selected label,
.velmora-sidebar button.velmora-section-button.velmora-selected image { color: #1c71d8; }
.velmora-sidebar button.velmora-name-toggle { min-height: 21px; min-width: 0; padding: 0 6px; border-radius: 5px;
  background-color: alpha(#1e1e1e, 0.045); border: 0.7px solid alpha(#1e1e1e, 0.12); box-shadow: none; }
.velmora-sidebar button.velmora-name-toggle label { font-size: 9.5px; font-weight: 600; color: alpha(#1e1e1e, 0.55); }
.velmora-sidebar button.velmora-name-toggle image { -gtk-icon-size: 8px; color: alpha(#1e1e1e, 0.55); }
.velmora-sidebar button.velmora-name-toggle.velmora-hovered { background-color: alpha(#3584e4, 0.12);
  border-color: alpha(#3584e4, 0.45); }
.velmora-sidebar button.velmora-name-toggle.velmora-hovered label,
.velmora-sidebar button.velmora-name-toggle.velmora-hovered image,
.velmora-sidebar button.velmora-name-toggle.velmora-open label,
.velmora-sidebar button.velmora-name-toggle.velmora-open image { color: #1c71d8; }
.velmora-sidebar button.velmora-name-toggle.velmora-open image { -gtk-icon-transform: rotate(90deg); }
.velmora-sidebar button.velmora-play-button { min-height: 18px; padding: 0 6px; }
.velmora-sidebar button.velmora-play-button label { font-size: 9.5px; font-weight: 600; color: white; }
.velmora-sidebar .velmora-address-row { min-height: 22px; padding: 0 3px 0 7px; border-radius: 5px;
  background-color: white; border: 0.7px solid alpha(#1e1e1e, 0.22); }
.velmora-sidebar .velmora-address-row entry { min-height: 0; padding: 0; border: none; box-shadow: none;
  outline: none; background: none; }
.velmora-sidebar button.velmora-clear-button { min-width: 18px; min-height: 18px; padding: 0; box-shadow: none; }
.velmora-sidebar button.velmora-clear-button image { -gtk-icon-size: 12px; color: alpha(#1e1e1e, 0.55); }
.velmora-sidebar label.velmora-network-error { color: #e01b24; font-size: 10px; }
)css";

}  // namespace

void ApplicationStyle::install() {
  static bool installed = false;
  if (installed) return;
  // Set before the display is looked up, so a call that finds none still counts as the one
  // install.
  installed = true;
  // Needed before the icon folder below is added, since that path points into the registered
  // bundle. It needs no display.
  velmora_toolkit_register_resource();
  auto display = Gdk::Display::get_default();
  // Without a display there is nothing to attach styles or icons to, so only the resources are
  // registered.
  if (!display) return;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(applicationStyle);
  // The display holds its own reference to the provider, so the sheet outlives the local pointer.
  // At application priority it overrides the theme's rules, while the user's own style sheet still
  // overrides it.
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Adds to the places the icon theme searches, so widgets can ask for these symbols by name like
  // any other icon.
  Gtk::IconTheme::get_for_display(display)->add_resource_path("/org/velmora/Velmora/icons");
}
