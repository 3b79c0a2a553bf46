/*
 * Turns country codes, counts and group titles into the strings the channel widgets show, keeping
 * no state between calls. Both filter menus come from one builder, menuItems, and differ in the
 * title and symbol of the first item and in the function that makes a value's title.
 */
#include "window/channels/ChannelListTexts.h"

#include "platform/RegionNames.h"
#include "platform/Text.h"
#include "window/ShownText.h"

namespace ChannelListTexts {
namespace {

constexpr std::string_view separator = "  \u00B7  ";

// The two extra places are for the first item and the divider. With values DE and US and US
// selected, the result is four items: the first with allSymbol, the divider, DE with the tv symbol
// and US with the checkmark.
std::vector<FilterMenuItem> menuItems(const ImmutableList<std::string>& values,
                                      const std::optional<std::string>& selected, std::string allTitle,
                                      FilterMenuSymbol allSymbol, std::string (*title)(std::string_view)) {
  std::vector<FilterMenuItem> items;
  items.reserve(values.size() + 2);
  // Without a selection the first item carries the checkmark itself. A selection that is not among
  // the values leaves the menu without one, as neither this item nor a value matches.
  items.push_back({FilterMenuItem::Kind::showAll, std::move(allTitle),
                   selected ? allSymbol : FilterMenuSymbol::checkmark, std::nullopt});
  if (!values.empty()) items.push_back({FilterMenuItem::Kind::divider, {}, FilterMenuSymbol::tv, std::nullopt});
  for (const std::string& value : values) {
    const bool isSelected = selected && *selected == value;
    // The selection keeps the value as stored, since the title may be cut or be a country name and
    // could not be matched against entries.
    items.push_back({FilterMenuItem::Kind::value, title(value),
                     isSelected ? FilterMenuSymbol::checkmark : FilterMenuSymbol::tv, value});
  }
  return items;
}

std::string verbatim(std::string_view text) { return ShownText::cut(text); }

}  // namespace

std::string countryName(std::string_view code) {
  if (std::optional<std::string> name = englishRegionName(code)) return std::move(*name);
  return std::string(code);
}

std::string entryCountryName(const std::optional<std::string>& code) {
  return code ? countryName(*code) : std::string("Other");
}

std::string headerText(std::size_t shownCount, std::size_t totalCount) {
  std::string text = "IPTV CHANNELS";
  text += separator;
  text += Text::formatInteger(static_cast<long long>(shownCount));
  text += " / ";
  text += Text::formatInteger(static_cast<long long>(totalCount));
  return text;
}

// An empty group title counts as none. "Other" has to stay the same text that entryCountryName
// gives for an absent code, or the comparison fails: "Other" with "News" gives "News", "France"
// with "News" gives both, joined by the separator.
std::string iptvRowMetadata(std::string_view countryName, const std::optional<std::string>& groupTitle) {
  if (!groupTitle || groupTitle->empty()) return std::string(countryName);
  if (countryName == "Other") return ShownText::cut(*groupTitle);
  std::string text(countryName);
  text += separator;
  text += ShownText::cut(*groupTitle);
  return text;
}

std::string countryMenuLabel(const std::optional<std::string>& selectedCode) {
  return selectedCode ? countryName(*selectedCode) : std::string("Countries");
}

std::string categoryMenuLabel(const std::optional<std::string>& selectedCategory) {
  return selectedCategory ? *selectedCategory : std::string("Category");
}

std::vector<FilterMenuItem> countryMenuItems(const ImmutableList<std::string>& codes,
                                             const std::optional<std::string>& selectedCode) {
  return menuItems(codes, selectedCode, "Countries", FilterMenuSymbol::globe, countryName);
}

std::vector<FilterMenuItem> categoryMenuItems(const ImmutableList<std::string>& categories,
                                              const std::optional<std::string>& selectedCategory) {
  return menuItems(categories, selectedCategory, "Category", FilterMenuSymbol::grid, verbatim);
}

}  // namespace ChannelListTexts
