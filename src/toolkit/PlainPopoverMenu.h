#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include "platform/GObjectPtr.h"

// A pull-down menu of flat buttons, each a symbol and a plain-text label, so
// that an underscore in an item's text is shown as it is and never becomes a
// mnemonic. Choosing an item closes the menu first, then runs its action.
// The items never take the keyboard focus on a click, and once the menu has
// closed the focus is back where it was before it opened, so a menu in the
// control bar never keeps the player keys from what had the focus. Main
// thread only.
class PlainPopoverMenu final : public Gtk::Popover {
public:
  PlainPopoverMenu();

  // Appends an item; returns its index. `action` runs on the main loop each
  // time the item is chosen and may change or hide the menu's button.
  std::size_t addItem(const std::string& iconName, const std::string& text, std::function<void()> action);
  void setItemIcon(std::size_t index, const std::string& iconName);
  void setItemText(std::size_t index, const std::string& text);

  std::size_t itemCount() const { return items_.size(); }
  Gtk::Button& itemButton(std::size_t index) { return *items_.at(index).button; }
  std::string itemText(std::size_t index) const { return items_.at(index).label->get_text(); }
  std::string itemIcon(std::size_t index) const { return items_.at(index).iconName; }

protected:
  void on_show() override;
  void on_unmap() override;

private:
  struct Item {
    Gtk::Button* button;
    Gtk::Image* image;
    Gtk::Label* label;
    std::string iconName;
  };

  Gtk::Box box_;
  std::vector<Item> items_;
  // What had the window's focus when the menu opened; held while it is open.
  GObjectPtr<GtkWidget> focusBeforeOpening_;
};
