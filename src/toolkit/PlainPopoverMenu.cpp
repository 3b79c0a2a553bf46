#include "toolkit/PlainPopoverMenu.h"

#include <utility>

#include <gtkmm/window.h>

#include "toolkit/AccessibleName.h"

PlainPopoverMenu::PlainPopoverMenu() : box_(Gtk::Orientation::VERTICAL) {
  add_css_class("velmora-control-popover");
  set_has_arrow(false);
  set_child(box_);
}

std::size_t PlainPopoverMenu::addItem(const std::string& iconName, const std::string& text,
                                      std::function<void()> action) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add_css_class("flat");
  button->set_focus_on_click(false);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(iconName);
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(text);
  label->set_use_underline(false);
  label->set_xalign(0);
  content->append(*image);
  content->append(*label);
  button->set_child(*content);
  nameByLabel(*button, *label);
  // The button belongs to this popover, so the handler never outlives it.
  button->signal_clicked().connect([this, action = std::move(action)] {
    popdown();
    action();
  });
  box_.append(*button);
  items_.push_back({button, image, label, iconName});
  return items_.size() - 1;
}

void PlainPopoverMenu::on_show() {
  // Before the popover's own showing, which moves the focus into the menu.
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  focusBeforeOpening_ = GObjectPtr<GtkWidget>::ref(focus ? focus->gobj() : nullptr);
  Gtk::Popover::on_show();
}

void PlainPopoverMenu::on_unmap() {
  Gtk::Popover::on_unmap();
  // The toolkit hands the focus on to the menu's button, or past it when
  // the button takes none; either way it would leave where it was.
  const GObjectPtr<GtkWidget> previous = std::move(focusBeforeOpening_);
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
  if (!root) return;
  if (!previous) {
    gtk_root_set_focus(root, nullptr);
  } else if (gtk_widget_get_mapped(previous.get()) && gtk_widget_get_root(previous.get()) == root) {
    gtk_widget_grab_focus(previous.get());
  }
}

void PlainPopoverMenu::setItemIcon(std::size_t index, const std::string& iconName) {
  Item& item = items_.at(index);
  if (item.iconName == iconName) return;
  item.iconName = iconName;
  item.image->set_from_icon_name(iconName);
}

void PlainPopoverMenu::setItemText(std::size_t index, const std::string& text) {
  Gtk::Label& label = *items_.at(index).label;
  if (label.get_text().raw() != text) label.set_text(text);
}
