#include "V3E8Vadazoz/ui/SnifferWebListRow.h"

#include <gtkmm/gestureclick.h>

#include "V3E8Vadazoz/ui/SnifferWidgets.h"

namespace {

constexpr int badgeSize = 30;
constexpr int badgeSymbolSize = 13;

Gtk::Label* lineLabel(std::initializer_list<const char*> styleClasses) {
  auto* label = makePlainLabel("", styleClasses);
  label->set_xalign(0);
  label->set_single_line_mode(true);
  label->set_ellipsize(Pango::EllipsizeMode::END);
  return label;
}

}  // namespace

SnifferWebListRow::SnifferWebListRow(Actions actions)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), actions_(std::move(actions)) {
  add_css_class("velmora-finder-web-row");
  badge_ = Gtk::make_managed<Gtk::Box>();
  badge_->add_css_class("velmora-finder-web-badge");
  badge_->set_size_request(badgeSize, badgeSize);
  badge_->set_valign(Gtk::Align::CENTER);
  badgeSymbol_ = makeSymbol("velmora-globe-symbolic", badgeSymbolSize);
  badgeSymbol_->set_hexpand(true);
  badgeSymbol_->set_halign(Gtk::Align::CENTER);
  badge_->append(*badgeSymbol_);
  append(*badge_);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  texts->set_hexpand(true);
  title_ = lineLabel({"velmora-finder-web-title"});
  texts->append(*title_);
  address_ = lineLabel({"velmora-finder-web-address", "velmora-finder-secondary"});
  texts->append(*address_);
  auto* timeRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  timeRow->add_css_class("velmora-finder-web-time");
  time_ = lineLabel({});
  timeRow->append(*time_);
  visits_ = lineLabel({});
  timeRow->append(*visits_);
  texts->append(*timeRow);
  append(*texts);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  star_ = addButton(*buttons, "non-starred-symbolic", 12, "velmora-finder-faint", "", &Actions::toggleFavorite);
  starSymbol_ = dynamic_cast<Gtk::Image*>(star_->get_child());
  starTooltip_ = tooltips_.back().get();
  addButton(*buttons, "list-add-symbolic", 12, "velmora-finder-accent", "Open in New Tab", &Actions::openInNewTab);
  addButton(*buttons, "edit-copy-symbolic", 11, "velmora-finder-secondary", "Copy URL", &Actions::copy);
  auto* remove = addButton(*buttons, "user-trash-symbolic", 11, "velmora-finder-secondary", "Remove", &Actions::remove);
  remove->set_opacity(0.8);
  append(*buttons);

  // A click on the row outside its buttons, which take their own.
  auto click = Gtk::GestureClick::create();
  connections_.emplace_back(click->signal_released().connect([this](int, double, double) {
    if (actions_.select) actions_.select(site_);
  }));
  add_controller(click);
}

Gtk::Button* SnifferWebListRow::addButton(Gtk::Box& buttons, const char* iconName, int size, const char* styleClass,
                                          const char* tooltip, Action Actions::*action) {
  auto* button = makeSymbolButton(iconName, size, {styleClass});
  auto text = std::make_unique<PlainTooltip>(*button, PlainTooltip::Naming::namesWidget);
  text->set(tooltip);
  tooltips_.push_back(std::move(text));
  connections_.emplace_back(button->signal_clicked().connect([this, action] {
    if (actions_.*action) (actions_.*action)(site_);
  }));
  buttons.append(*button);
  return button;
}

std::string SnifferWebListRow::visitsText(std::int64_t visitCount) {
  if (visitCount < 2) return {};
  return "\u2022 " + std::to_string(visitCount) + " visits";
}

void SnifferWebListRow::show(const SnifferSavedWebsite& site, const std::string& relativeTime) {
  site_ = site;
  showFavorite(site.isFavorite);
  title_->set_text(site.displayTitle());
  address_->set_text(site.urlString);
  time_->set_text(relativeTime);
  const std::string visits = visitsText(site.visitCount);
  visits_->set_text(visits);
  visits_->set_visible(!visits.empty());
}

void SnifferWebListRow::showFavorite(bool favorite) {
  // Symbols and style classes change only with the flag: setting them again
  // would look the icons up and restyle the row at every rebind.
  if (shownFavorite_ == favorite) return;
  shownFavorite_ = favorite;
  if (favorite) {
    swapStyleClass(*badge_, "velmora-finder-web-badge-other", "velmora-finder-web-badge-favorite");
    swapStyleClass(*starSymbol_, "velmora-finder-faint", "velmora-finder-yellow");
  } else {
    swapStyleClass(*badge_, "velmora-finder-web-badge-favorite", "velmora-finder-web-badge-other");
    swapStyleClass(*starSymbol_, "velmora-finder-yellow", "velmora-finder-faint");
  }
  badgeSymbol_->set_from_icon_name(favorite ? "user-bookmarks-symbolic" : "velmora-globe-symbolic");
  starSymbol_->set_from_icon_name(favorite ? "starred-symbolic" : "non-starred-symbolic");
  starTooltip_->set(favorite ? "Unsave" : "Save as favorite");
}
