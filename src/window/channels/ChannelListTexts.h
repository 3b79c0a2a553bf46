#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ImmutableList.h"

// The texts of the channel lists and their filter menus, as pure functions of
// plain values so that every rule is tested without a display. Safe on any
// thread. The texts are outside text (from remote lists): widgets show them as
// plain text, never as markup or with mnemonics.
namespace ChannelListTexts {

// The English country name of a code as stored ("US" and "us" both give
// "United States"), or the code itself when there is none ("QQ", "").
std::string countryName(std::string_view code);
// The country shown for an entry: "Other" when it has no code.
std::string entryCountryName(const std::optional<std::string>& code);

// "IPTV CHANNELS  ·  12 / 345", numbers without digit grouping.
std::string headerText(std::size_t shownCount, std::size_t totalCount);

// The secondary line of an IPTV row: the country name, followed by "  ·  "
// and the category when there is one; the category alone when the country
// name is "Other".
std::string iptvRowMetadata(std::string_view countryName, const std::optional<std::string>& groupTitle);

// The symbols of the filter menus; the views map them to icons.
enum class FilterMenuSymbol { checkmark, globe, grid, tv };

struct FilterMenuItem {
  enum class Kind { showAll, divider, value };
  Kind kind = Kind::value;
  std::string title;
  FilterMenuSymbol symbol = FilterMenuSymbol::tv;
  // What choosing the item selects: absent for the first item ("all").
  std::optional<std::string> selection;

  bool operator==(const FilterMenuItem&) const = default;
};

// The country menu's label: the selected code's country name, or "Countries".
// A selection that the list does not hold keeps its label.
std::string countryMenuLabel(const std::optional<std::string>& selectedCode);
// The category menu's label: the selected title, or "Category".
std::string categoryMenuLabel(const std::optional<std::string>& selectedCategory);

// The items in order: "Countries" (or "Category"), a divider when there are
// values, then one item per value with a checkmark on the selected one.
std::vector<FilterMenuItem> countryMenuItems(const ImmutableList<std::string>& codes,
                                             const std::optional<std::string>& selectedCode);
std::vector<FilterMenuItem> categoryMenuItems(const ImmutableList<std::string>& categories,
                                              const std::optional<std::string>& selectedCategory);

}  // namespace ChannelListTexts
