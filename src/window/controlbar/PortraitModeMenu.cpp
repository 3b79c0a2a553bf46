#include "window/controlbar/PortraitModeMenu.h"

#include <string>

#include "toolkit/AccessibleName.h"

std::string PortraitModeMenu::labelIconName(PortraitDisplayMode mode) {
  // The button shows an upright frame in Normal: the menu is about portrait
  // viewing, while the Normal item itself shows a landscape frame.
  if (mode == PortraitDisplayMode::normal) return "velmora-rectangle-portrait-symbolic";
  return itemIconName(mode);
}

std::string PortraitModeMenu::itemIconName(PortraitDisplayMode mode) {
  switch (mode) {
    case PortraitDisplayMode::normal: return "velmora-rectangle-symbolic";
    case PortraitDisplayMode::fill: return "velmora-rectangle-portrait-fill-symbolic";
    case PortraitDisplayMode::rotate: return "object-rotate-right-symbolic";
    case PortraitDisplayMode::manual: return "velmora-hand-draw-symbolic";
    case PortraitDisplayMode::smart: return "velmora-viewfinder-symbolic";
  }
  return "velmora-rectangle-symbolic";
}

PortraitModeMenu::PortraitModeMenu(PlayerControlBarHost& host) {
  add_css_class("velmora-control-menu");
  add_css_class("velmora-mode-menu");
  set_has_frame(false);
  set_size_request(31, -1);
  set_valign(Gtk::Align::CENTER);
  set_hexpand(false);
  setTooltipAndName(*this, "Video display mode");
  // The menu button's own button is its first child; clicks on it must
  // leave the keyboard focus where it is.
  if (auto* button = get_first_child()) button->set_focus_on_click(false);

  // The symbol is drawn centred on its plate.
  label_.add_css_class("velmora-control-label");
  label_.set_size_request(25, 19);
  set_child(label_);

  for (const auto mode : PortraitDisplayModes::allCases) {
    menu_.addItem(itemIconName(mode), std::string(PortraitDisplayModes::rawValue(mode)),
                  [&host, mode] { host.selectDisplayMode(mode); });
  }
  set_popover(menu_);
  modeBinding_ = host.displayMode().bind([this](PortraitDisplayMode mode) { show(mode); });
}

void PortraitModeMenu::show(PortraitDisplayMode mode) {
  labelIcon_ = labelIconName(mode);
  label_.set_from_icon_name(labelIcon_);
  if (mode == PortraitDisplayMode::normal) {
    remove_css_class("portrait");
  } else {
    add_css_class("portrait");
  }
  for (std::size_t index = 0; index < PortraitDisplayModes::allCases.size(); ++index) {
    const auto itemMode = PortraitDisplayModes::allCases[index];
    menu_.setItemIcon(index, itemMode == mode ? checkmarkIconName : itemIconName(itemMode));
  }
}
