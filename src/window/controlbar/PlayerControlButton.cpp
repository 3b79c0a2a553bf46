/*
 * Builds an icon button whose size and style classes are fixed by its prominence at construction,
 * while its icon and selected look can change later.
 */
#include "window/controlbar/PlayerControlButton.h"

#include "toolkit/AccessibleName.h"

PlayerControlButton::PlayerControlButton(const std::string& iconName, ControlProminence prominence,
                                         const std::string& tooltip) {
  const bool prominent = prominence == ControlProminence::prominent;
  add_css_class("velmora-control-button");
  if (prominent) add_css_class("prominent");
  set_size_request(prominent ? 27 : 23, 19);
  set_valign(Gtk::Align::CENTER);
  set_focus_on_click(false);
  setTooltipAndName(*this, tooltip);
  set_child(image_);
  setIconName(iconName);
}

void PlayerControlButton::setIconName(const std::string& iconName) {
  // `iconName_` starts empty, so the constructor's first real name passes; repeating the current
  // name leaves the image untouched.
  if (iconName == iconName_) return;
  iconName_ = iconName;
  image_.set_from_icon_name(iconName_);
}

void PlayerControlButton::setSelected(bool selected) {
  if (selected) {
    add_css_class("selected");
  } else {
    remove_css_class("selected");
  }
}
