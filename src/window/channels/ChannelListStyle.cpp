#include "window/channels/ChannelListStyle.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace {

// Sizes are logical pixels and text sizes rem, the desktop's font size, so
// that they follow its text scaling. A current row's look wins over the
// hovered one.
// The lists live in the sidebar, which keeps the light theme's colours
// whatever the desktop's theme, so the accent and the grounds are the light
// theme's own. Accent-coloured text takes the accent's darker shade, and
// secondary text 70 % of the text colour: both keep 4.5:1 on the rows.
constexpr const char* channelListStyle = R"css(
@define-color velmora_accent #3584e4;
@define-color velmora_accent_text #1a5fb4;
@define-color velmora_control_bg white;
@define-color velmora_error #c01c28;
listview.velmora-channel-list { background: none; }
listview.velmora-channel-list > row { padding: 0 0 7px 0; background: none; }
.velmora-channel-row { border-radius: 8px; border-style: solid;
  transition: background-color 150ms ease-in-out, border-color 150ms ease-in-out, box-shadow 150ms ease-in-out; }
.velmora-channel-play, .velmora-channel-play:hover, .velmora-channel-play:active { padding: 0 7px; min-height: 44px;
  border-radius: 8px; background: none; box-shadow: none; }
.velmora-local-row .velmora-channel-play { padding: 0 8px; }
.velmora-channel-name { font-size: 0.9rem; font-weight: 600; }
.velmora-channel-row.current .velmora-channel-name { font-weight: 700; color: @velmora_accent_text; }
.velmora-channel-metadata { font-size: 0.7125rem; color: alpha(currentColor, 0.7); }
.velmora-channel-row.current .velmora-channel-metadata { color: @velmora_accent_text; }
.velmora-channel-speaker { color: @velmora_accent; -gtk-icon-size: 9px; }
.velmora-channel-logo-symbol { color: alpha(currentColor, 0.55); }

.velmora-iptv-row { background-color: rgb(235, 240, 247); border-width: 0.8px; border-color: rgba(0, 0, 0, 0.18);
  box-shadow: 0 1px 2px rgba(0, 0, 0, 0.07); }
.velmora-iptv-row:hover { background-color: rgb(222, 232, 247); border-color: alpha(@velmora_accent, 0.55);
  box-shadow: 0 1px 2px rgba(0, 0, 0, 0.1); }
.velmora-iptv-row.current, .velmora-iptv-row.current:hover { background-color: alpha(@velmora_accent, 0.18);
  border-width: 1.5px; border-color: alpha(@velmora_accent, 0.85); box-shadow: 0 1px 2px rgba(0, 0, 0, 0.1); }

.velmora-local-row { background-color: rgb(237, 242, 247); border-width: 0.8px; border-color: rgba(0, 0, 0, 0.12);
  box-shadow: 0 1px 1.5px rgba(0, 0, 0, 0.04); }
.velmora-local-row:hover { background-color: alpha(@velmora_accent, 0.09); border-color: alpha(@velmora_accent, 0.45);
  box-shadow: 0 1px 3px rgba(0, 0, 0, 0.12); }
.velmora-local-row.current, .velmora-local-row.current:hover { background-color: alpha(@velmora_accent, 0.18);
  border-width: 1.5px; border-color: alpha(@velmora_accent, 0.85); box-shadow: 0 1px 3px alpha(@velmora_accent, 0.25); }

.velmora-channel-save { min-width: 24px; min-height: 24px; padding: 0; border-radius: 12px;
  background-color: alpha(@velmora_accent, 0.12); color: @velmora_accent; box-shadow: none; -gtk-icon-size: 10px; }
.velmora-channel-save:hover, .velmora-channel-save.saved { background-color: @velmora_accent; color: white; }

.velmora-channel-edit, .velmora-channel-delete { min-width: 22px; min-height: 22px; padding: 0; border-radius: 4px;
  box-shadow: none; -gtk-icon-size: 11px; }
.velmora-channel-edit { color: alpha(currentColor, 0.55); background-color: rgba(0, 0, 0, 0.03); }
.velmora-local-row:hover .velmora-channel-edit { color: currentColor; background-color: rgba(0, 0, 0, 0.08); }
.velmora-channel-delete { color: @velmora_error; background-color: alpha(@velmora_error, 0.06); }
.velmora-local-row:hover .velmora-channel-delete { background-color: alpha(@velmora_error, 0.14); }

.velmora-channel-header { font-size: 0.675rem; font-weight: bold; color: alpha(currentColor, 0.7); }
.velmora-filter-menu > button { font-size: 0.75rem; min-height: 26px; padding: 0 8px; border-radius: 6px;
  background-image: none; background-color: @velmora_control_bg; border: 0.7px solid alpha(currentColor, 0.14); }
.velmora-filter-menu-symbol { -gtk-icon-size: 11px; }
.velmora-filter-menu-chevron { -gtk-icon-size: 9px; }
.velmora-filter-menu-item { padding: 4px 8px; }
)css";

}  // namespace

void ChannelListStyle::install() {
  static bool installed = false;
  if (installed) return;
  auto display = Gdk::Display::get_default();
  if (!display) return;
  installed = true;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(channelListStyle);
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}
