/*
 * Builds a menu button whose popover lists items through a recycling list view. The model holds
 * only positions; a row's content comes from items_, looked up by position when the row is bound.
 * Opening the popover refills items_ and then resets the model, so rows bind against the new
 * items. A click travels from the row's button through chooseItem() to the choose_ callback.
 * shownRows_ follows binding and unbinding, so it names just the rows now bound.
 */
#include "window/channels/ChannelFilterMenuButton.h"

#include <gtkmm/noselection.h>
#include <gtkmm/separator.h>

#include "toolkit/AccessibleName.h"
#include "window/ShownText.h"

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
  // Reached only by a value outside the cases above.
  return "tv-symbolic";
}

// One item of the menu's list: a flat button of a symbol and a plain-text
// title, or a divider.
class ChannelFilterMenuButton::ItemRow : public Gtk::Box {
public:
  explicit ItemRow(std::function<void(std::size_t)> choose)
      : Gtk::Box(Gtk::Orientation::VERTICAL), choose_(std::move(choose)) {
    title_.set_use_underline(false);
    title_.set_use_markup(false);
    title_.set_xalign(0);
    ShownText::limitWidth(title_);
    buttonContent_.append(icon_);
    buttonContent_.append(title_);
    button_.set_child(buttonContent_);
    nameByLabel(button_, title_);
    button_.set_has_frame(false);
    button_.add_css_class("velmora-filter-menu-item");
    // index_ is read at the click, not captured here, so a reused row reports the item it shows
    // now.
    button_.signal_clicked().connect([this] { choose_(index_); });
    append(divider_);
    append(button_);
  }

  // Rows are reused, so both visibilities are set on each call: a row that last showed a divider
  // may now need its button.
  void show(const FilterMenuItem& item, std::size_t index) {
    index_ = index;
    const bool isDivider = item.kind == FilterMenuItem::Kind::divider;
    divider_.set_visible(isDivider);
    button_.set_visible(!isDivider);
    icon_.set_from_icon_name(iconNameFor(item.symbol));
    title_.set_text(item.title);
  }

  Gtk::Button* button() { return button_.get_visible() ? &button_ : nullptr; }

private:
  std::function<void(std::size_t)> choose_;
  std::size_t index_ = 0;
  Gtk::Separator divider_{Gtk::Orientation::HORIZONTAL};
  Gtk::Button button_;
  Gtk::Box buttonContent_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image icon_;
  Gtk::Label title_;
};

ChannelFilterMenuButton::ChannelFilterMenuButton(FilterMenuSymbol symbol, Items items, Choose choose)
    : itemsSource_(std::move(items)), choose_(std::move(choose)), factory_(Gtk::SignalListItemFactory::create()) {
  add_css_class("velmora-filter-menu");
  set_has_frame(false);
  set_hexpand(true);
  set_always_show_arrow(false);
  symbol_.set_from_icon_name(iconNameFor(symbol));
  symbol_.add_css_class("velmora-filter-menu-symbol");
  label_.set_use_markup(false);
  label_.set_use_underline(false);
  ShownText::limitWidth(label_);
  label_.set_xalign(0);
  label_.set_hexpand(true);
  chevron_.set_from_icon_name("pan-down-symbolic");
  chevron_.add_css_class("velmora-filter-menu-chevron");
  content_.append(symbol_);
  content_.append(label_);
  content_.append(chevron_);
  set_child(content_);
  nameByLabel(*this, label_);

  factory_->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The row's own button takes the click, so the list item around it neither activates nor
    // selects.
    item->set_activatable(false);
    item->set_selectable(false);
    item->set_child(*Gtk::make_managed<ItemRow>([this](std::size_t index) { chooseItem(index); }));
  });
  factory_->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* row = dynamic_cast<ItemRow*>(item->get_child());
    const std::size_t index = item->get_position();
    // A position past the end of items_ is left unbound rather than read out of range.
    if (!row || index >= items_.size()) return;
    row->show(items_[index], index);
    shownRows_[index] = row;
  });
  factory_->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    const auto found = shownRows_.find(item->get_position());
    // The entry goes only if it still names this row: if another row has been bound to the same
    // position meanwhile, its entry must stay.
    if (found != shownRows_.end() && found->second == item->get_child()) shownRows_.erase(found);
  });
  list_.set_factory(factory_);
  list_.set_model(Gtk::NoSelection::create(positions_.model()));
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // A short menu is as tall as its items; past 420 pixels the list scrolls instead of growing.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(420);
  scroller_.set_child(list_);
  popover_.set_child(scroller_);
  popover_.set_has_arrow(false);
  // Taken on opening, so the menu always shows the current list and marks.
  popover_.signal_show().connect([this] { rebuildItems(); });
  set_popover(popover_);
}

ChannelFilterMenuButton::~ChannelFilterMenuButton() {
  // The rows go now, while the table their unbinding touches is still here.
  list_.set_model(nullptr);
  list_.set_factory(nullptr);
  shownRows_.clear();
}

void ChannelFilterMenuButton::setLabelText(const std::string& text) { label_.set_text(ShownText::cut(text)); }

void ChannelFilterMenuButton::rebuildItems() {
  // Comes before the model is resized, since binding reads items_ at once or later. Going through
  // zero matters even when the count stays the same: from 5 items to 5 others, a plain resize to 5
  // would not change the count.
  items_ = itemsSource_();
  // Every item may differ: the few rows in sight are made anew.
  positions_.resize(0);
  shownRows_.clear();
  positions_.resize(static_cast<unsigned>(items_.size()));
}

// Null has two causes: no row is bound at `index`, or the bound row shows a divider.
Gtk::Button* ChannelFilterMenuButton::shownItemButton(std::size_t index) const {
  const auto found = shownRows_.find(index);
  return found == shownRows_.end() ? nullptr : found->second->button();
}

void ChannelFilterMenuButton::chooseItem(std::size_t index) {
  if (index >= items_.size()) return;
  // A copy, because choose_ runs outside code, and a rebuildItems() call from there would replace
  // items_ and leave a reference dangling.
  const std::optional<std::string> selection = items_[index].selection;
  popover_.popdown();
  choose_(selection);
}
