/*
 * Checks the texts behind the channel list: the header count, country names, the metadata line of
 * a row, and the labels and items of the two filter menus. The functions turn plain values into
 * strings or item lists, so no GTK setup is needed and the tests stand apart from each other. Both
 * menus share one layout: a show-all item, then a divider and one item per value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/channels/ChannelListTexts.h"

using namespace ChannelListTexts;
using Kind = FilterMenuItem::Kind;
using Symbol = FilterMenuSymbol;

TEST(ChannelListTextsTest, HeaderCountsWithoutDigitGrouping) {
  EXPECT_EQ(headerText(0, 0), "IPTV CHANNELS  \u00B7  0 / 0");
  EXPECT_EQ(headerText(1234, 100000), "IPTV CHANNELS  \u00B7  1234 / 100000");
}

TEST(ChannelListTextsTest, CountryNamesAreEnglishOrTheCode) {
  // Lookup ignores case. A code without a known name comes back as it is, even when empty or
  // blank; only a missing code becomes "Other".
  const struct {
    std::optional<std::string> code;
    const char* name;
  } cases[] = {
      {"US", "United States"}, {"us", "United States"}, {"DE", "Germany"}, {"QQ", "QQ"},
      {"", ""},                {"  ", "  "},            {std::nullopt, "Other"},
  };
  for (const auto& c : cases) EXPECT_EQ(entryCountryName(c.code), c.name) << c.code.value_or("(none)");
}

TEST(ChannelListTextsTest, RowMetadataJoinsCountryAndCategory) {
  EXPECT_EQ(iptvRowMetadata("Other", std::nullopt), "Other");
  EXPECT_EQ(iptvRowMetadata("Other", ""), "Other");
  // "Other" says nothing useful beside a category, so it is dropped. It stays when the category is
  // missing or empty.
  EXPECT_EQ(iptvRowMetadata("Other", "Sport"), "Sport");
  EXPECT_EQ(iptvRowMetadata("Germany", "Sport"), "Germany  \u00B7  Sport");
  EXPECT_EQ(iptvRowMetadata("Germany", std::nullopt), "Germany");
  // An empty country is not the same as "Other": it is joined like a name, which leaves the
  // separator in front.
  EXPECT_EQ(iptvRowMetadata("", "Sport"), "  \u00B7  Sport");
}

TEST(ChannelListTextsTest, MenusMarkTheSelectionAndKeepAnAbsentOne) {
  const ImmutableList<std::string> codes(std::vector<std::string>{"DE", "US"});
  EXPECT_EQ(countryMenuLabel(std::nullopt), "Countries");
  EXPECT_EQ(countryMenuItems(codes, std::nullopt),
            (std::vector<FilterMenuItem>{{Kind::showAll, "Countries", Symbol::checkmark, std::nullopt},
                                         {Kind::divider, "", Symbol::tv, std::nullopt},
                                         {Kind::value, "Germany", Symbol::tv, "DE"},
                                         {Kind::value, "United States", Symbol::tv, "US"}}));
  EXPECT_EQ(countryMenuLabel("US"), "United States");
  // The mark moves from the show-all item, which then gets its own symbol back, to index 3: show
  // all, divider, DE, US.
  EXPECT_EQ(countryMenuItems(codes, "US")[0].symbol, Symbol::globe);
  EXPECT_EQ(countryMenuItems(codes, "US")[3].symbol, Symbol::checkmark);

  // A selection the list lacks: the label stays, nothing carries the mark.
  EXPECT_EQ(countryMenuLabel("FR"), "France");
  for (const FilterMenuItem& item : countryMenuItems(codes, "FR")) EXPECT_NE(item.symbol, Symbol::checkmark);
  EXPECT_EQ(categoryMenuLabel("Sport_HD"), "Sport_HD");
  const std::vector<FilterMenuItem> categories =
      categoryMenuItems(ImmutableList<std::string>(std::vector<std::string>{"News"}), "Sport_HD");
  // The show-all item is unmarked although no listed value matches, because a selection still
  // exists.
  EXPECT_EQ(categories[0], (FilterMenuItem{Kind::showAll, "Category", Symbol::grid, std::nullopt}));
  EXPECT_EQ(categories[2], (FilterMenuItem{Kind::value, "News", Symbol::tv, "News"}));

  // No values, no divider.
  EXPECT_EQ(categoryMenuItems({}, std::nullopt),
            (std::vector<FilterMenuItem>{{Kind::showAll, "Category", Symbol::checkmark, std::nullopt}}));
  EXPECT_EQ(categoryMenuLabel(std::nullopt), "Category");
}
