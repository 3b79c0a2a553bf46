#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include "window/ChannelListTexts.h"

// A pull-down menu of the channel lists' filter row: a flat button as wide as
// it is offered, showing a symbol, the current choice and a chevron, whose
// popover lists plain-text items (titles come from remote lists, so an
// underscore shows as an underscore). The items are built each time the
// menu opens, from `items`. Main loop only.
class ChannelFilterMenuButton : public Gtk::MenuButton {
public:
  using Items = std::function<std::vector<ChannelListTexts::FilterMenuItem>()>;
  // Receives the chosen item's selection (absent for the first item).
  using Choose = std::function<void(const std::optional<std::string>& selection)>;

  ChannelFilterMenuButton(ChannelListTexts::FilterMenuSymbol symbol, Items items, Choose choose);

  void setLabelText(const std::string& text);
  const Gtk::Label& label() const { return label_; }

  // Builds the items as the menu would show them, and what choosing one does.
  void rebuildItems();
  // The item buttons now in the menu, dividers left out, in order.
  const std::vector<Gtk::Button*>& itemButtons() const { return itemButtons_; }

private:
  Items items_;
  Choose choose_;
  Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Image symbol_;
  Gtk::Label label_;
  Gtk::Image chevron_;
  Gtk::Popover popover_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box itemBox_{Gtk::Orientation::VERTICAL};
  std::vector<Gtk::Button*> itemButtons_;
};

// The icon name of a menu symbol.
const char* iconNameFor(ChannelListTexts::FilterMenuSymbol symbol);
