/*
 * Builds the button's face and its popover once, in the constructor, and refills the popover from
 * the items callback each time it shows. A click on an item closes the popover and then passes
 * that item's selection to the choose callback. The face does not follow a choice by itself: its
 * text changes only through setLabelText, which the owner has to call.
 */
#include "window/ChannelFilterMenuButton.h"

#include <gtkmm/button.h>
#include <gtkmm/separator.h>

using ChannelListTexts::FilterMenuItem;
using ChannelListTexts::FilterMenuSymbol;

const char* iconNameFor(FilterMenuSymbol symbol) {
  switch (symbol) {
    case FilterMenuSymbol::checkmark:
      return "object-select-symbolic";
    case FilterMenuSymbol::globe:
      return "web-browser-symbolic";
    case FilterMenuSymbol::grid:
      return "view-grid-symbolic";
    case FilterMenuSymbol::tv:
      return "tv-symbolic";
  }
  // Catches a value that has no case above; without it such a value would run off the end of the
  // function.
  return "tv-symbolic";
}

ChannelFilterMenuButton::ChannelFilterMenuButton(FilterMenuSymbol symbol, Items items, Choose choose)
    : items_(std::move(items)), choose_(std::move(choose)) {
  add_css_class("velmora-filter-menu");
  set_has_frame(false);
  set_hexpand(true);
  set_always_show_arrow(false);
  symbol_.set_from_icon_name(iconNameFor(symbol));
  label_.set_use_markup(false);
  label_.set_use_underline(false);
  label_.set_single_line_mode(true);
  label_.set_ellipsize(Pango::EllipsizeMode::END);
  label_.set_xalign(0);
  label_.set_hexpand(true);
  chevron_.set_from_icon_name("pan-down-symbolic");
  chevron_.add_css_class("velmora-filter-menu-chevron");
  content_.append(symbol_);
  content_.append(label_);
  content_.append(chevron_);
  set_child(content_);

  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // A short list gets a popover of its own height; one taller than 420 pixels stops growing there
  // and scrolls.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(420);
  scroller_.set_child(itemBox_);
  popover_.set_child(scroller_);
  popover_.set_has_arrow(false);
  // Built on opening, so a long list of categories costs nothing until asked.
  popover_.signal_show().connect([this] { rebuildItems(); });
  set_popover(popover_);
}

void ChannelFilterMenuButton::setLabelText(const std::string& text) { label_.set_text(text); }

void ChannelFilterMenuButton::rebuildItems() {
  while (Gtk::Widget* child = itemBox_.get_first_child()) itemBox_.remove(*child);
  // These are bare pointers to buttons the loop above has just taken out of the box, so they go
  // with them. Pointers a caller kept from itemButtons() do not outlast a rebuild either.
  itemButtons_.clear();
  for (const FilterMenuItem& item : items_()) {
    if (item.kind == FilterMenuItem::Kind::divider) {
      itemBox_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
      continue;
    }
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconNameFor(item.symbol));
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_use_underline(false);
    title->set_use_markup(false);
    title->set_text(item.title);
    title->set_xalign(0);
    box->append(*icon);
    box->append(*title);
    button->set_child(*box);
    button->set_has_frame(false);
    button->add_css_class("velmora-filter-menu-item");
    // The selection is copied into the handler because `item` lives in the vector items_()
    // returned, which is gone once the loop ends.
    button->signal_clicked().connect([this, selection = item.selection] {
      popover_.popdown();
      choose_(selection);
    });
    itemBox_.append(*button);
    itemButtons_.push_back(button);
  }
}
