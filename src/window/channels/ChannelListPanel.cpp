/*
 * Lays out the channel panel and ties its controls to one filter. Typing or choosing from a menu
 * only sets a value on the filter; the bindings at the end of the constructor then write the
 * search field, menu labels and header from the filter's values. The controls so agree with the
 * filter whoever changes it.
 */
#include "window/channels/ChannelListPanel.h"

#include "toolkit/AccessibleName.h"
#include "window/channels/ChannelListStyle.h"
#include "window/channels/ChannelListTexts.h"

using ChannelListTexts::FilterMenuSymbol;

// The menus' callbacks read the filter when called, so an opened menu gets the current codes,
// categories and selection.
ChannelListPanel::ChannelListPanel(ChannelListPort& port, LogoLoader& loader)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10),
      filter_(port.channelFilter()),
      countryMenu_(
          FilterMenuSymbol::globe,
          [this] { return ChannelListTexts::countryMenuItems(filter_.countryCodes.get(), filter_.selectedCountryCode.get()); },
          [this](const std::optional<std::string>& code) { filter_.selectedCountryCode.set(code); }),
      categoryMenu_(
          FilterMenuSymbol::grid,
          [this] { return ChannelListTexts::categoryMenuItems(filter_.categories.get(), filter_.selectedCategory.get()); },
          [this](const std::optional<std::string>& category) { filter_.selectedCategory.set(category); }),
      list_(port, loader),
      searchBinding_(search_, [this](const std::string& text) { filter_.searchText.set(text); }) {
  ChannelListStyle::install();
  divider_.set_margin_top(3);
  divider_.set_margin_bottom(3);
  setPlaceholderAndName(search_, "Search channels");
  filterRow_.append(countryMenu_);
  filterRow_.append(categoryMenu_);
  // Both menus get the same width, however long their labels are.
  filterRow_.set_homogeneous(true);
  header_.set_xalign(0);
  header_.set_use_markup(false);
  header_.add_css_class("velmora-channel-header");
  append(divider_);
  append(search_);
  append(filterRow_);
  append(header_);
  append(list_);

  // Every keystroke filters at once; the field follows the filter when
  // someone else resets it.
  searchTextChanged_ = filter_.searchText.bind([this](const std::string& text) { searchBinding_.show(text); });
  countryChanged_ = filter_.selectedCountryCode.bind([this](const std::optional<std::string>& code) {
    countryMenu_.setLabelText(ChannelListTexts::countryMenuLabel(code));
  });
  categoryChanged_ = filter_.selectedCategory.bind([this](const std::optional<std::string>& category) {
    categoryMenu_.setLabelText(ChannelListTexts::categoryMenuLabel(category));
  });
  resultChanged_ = filter_.result.bind([this](const ChannelListFilter::Result& result) { showResult(result); });
}

void ChannelListPanel::showResult(const ChannelListFilter::Result& result) {
  // Visibility follows the total, not the shown count: a search with 0 of 500 entries left keeps
  // the panel, and with it the field to clear. Only an empty list hides it.
  set_visible(result.totalCount() > 0);
  header_.set_text(ChannelListTexts::headerText(result.shownCount(), result.totalCount()));
}
