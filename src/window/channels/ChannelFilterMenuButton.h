#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "window/channels/ChannelListTexts.h"
#include "window/channels/ChannelPositionModel.h"

// A pull-down menu of the channel lists' filter row: a flat button as wide as
// it is offered, showing a symbol, the current choice and a chevron, whose
// popover lists plain-text items (titles come from remote lists, so an
// underscore shows as an underscore). The items are taken from `items` each
// time the menu opens and shown in a list view, so a list with tens of
// thousands of categories makes widgets only for the items in sight. Main
// loop only.
class ChannelFilterMenuButton : public Gtk::MenuButton {
public:
  using Items = std::function<std::vector<ChannelListTexts::FilterMenuItem>()>;
  // Receives the chosen item's selection (absent for the first item).
  using Choose = std::function<void(const std::optional<std::string>& selection)>;

  ChannelFilterMenuButton(ChannelListTexts::FilterMenuSymbol symbol, Items items, Choose choose);
  ~ChannelFilterMenuButton() override;

  void setLabelText(const std::string& text);
  const Gtk::Label& label() const { return label_; }

  // Takes the items anew, as opening the menu does.
  void rebuildItems();
  const std::vector<ChannelListTexts::FilterMenuItem>& items() const { return items_; }
  // The button of the item at `index` while the menu shows it, else null
  // (dividers have none).
  Gtk::Button* shownItemButton(std::size_t index) const;

private:
  class ItemRow;

  void chooseItem(std::size_t index);

  Items itemsSource_;
  Choose choose_;
  std::vector<ChannelListTexts::FilterMenuItem> items_;
  Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Image symbol_;
  Gtk::Label label_;
  Gtk::Image chevron_;
  Gtk::Popover popover_;
  Gtk::ScrolledWindow scroller_;
  ChannelPositionModel positions_;
  std::map<std::size_t, ItemRow*> shownRows_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  Gtk::ListView list_;
};

// The icon name of a menu symbol.
const char* iconNameFor(ChannelListTexts::FilterMenuSymbol symbol);
