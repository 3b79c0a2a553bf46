/*
 * Checks which websites a segment and a search text select, and how a time distance is put into
 * words. Both tests walk a table of inputs and expected results under an en_US default locale. The
 * filter answers with positions, which the first test turns back into addresses, so order counts
 * as well as membership.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferRelativeTime.h"
#include "V3E8Vadazoz/engine/SnifferWebListFilter.h"
#include "support/ScopedDefaultLocale.h"

namespace {

using Segment = SnifferWebListFilter::Segment;
using Addresses = std::vector<std::string>;

SnifferSavedWebsite website(const char* title, const char* urlString, bool isFavorite) {
  SnifferSavedWebsite site;
  site.id = Uuid::random();
  site.title = title;
  site.urlString = urlString;
  site.isFavorite = isFavorite;
  return site;
}

TEST(SnifferWebListFilterTest, SegmentThenSearchOverStoredTitleAddressAndHostInTheStoresOrder) {
  const ScopedDefaultLocale locale("en_US");
  const ImmutableList<SnifferSavedWebsite> websites(std::vector<SnifferSavedWebsite>{
      website("Daily <News>", "https://news.example/today", true),
      website("", "https://www.Video.example/watch?v=1", false),
      website("Plain", "not an address", false),
      website("Café Menu", "http://menu.example", true),
  });
  SnifferWebListFilter filter;
  filter.setWebsites(websites);
  struct Case {
    Segment segment;
    const char* search;
    Addresses shown;
  };
  // A search of two spaces filters nothing, so both favorites remain. " <NEWS> " finds "Daily
  // <News>" without its outer blanks and whatever the case, and "CAFÉ" finds "Café Menu", but
  // "cafe" does not: accents count.
  const Case cases[] = {
      {Segment::all, "",
       {"https://news.example/today", "https://www.Video.example/watch?v=1", "not an address", "http://menu.example"}},
      {Segment::saved, "  ", {"https://news.example/today", "http://menu.example"}},
      {Segment::history, "", {"https://www.Video.example/watch?v=1", "not an address"}},
      {Segment::all, " <NEWS> ", {"https://news.example/today"}},
      // An empty stored title is found through the host, not the shown title.
      {Segment::all, "www.video", {"https://www.Video.example/watch?v=1"}},
      {Segment::all, "watch?V=", {"https://www.Video.example/watch?v=1"}},
      {Segment::all, "an addr", {"not an address"}},
      {Segment::history, "news", {}},
      {Segment::all, "CAFÉ", {"http://menu.example"}},
      {Segment::all, "cafe", {}},
      // No match runs from one text into the next.
      {Segment::all, "plainnot", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SnifferWebListFilter::rawValue(c.segment)) + " " + c.search);
    Addresses shown;
    // Positions index the list given to setWebsites, so both must be the same list in the same
    // order.
    for (auto position : filter.matches(c.segment, c.search)) shown.push_back(websites[position].urlString);
    EXPECT_EQ(shown, c.shown);
  }
  // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare pointers.
  EXPECT_STREQ(SnifferWebListFilter::rawValue(Segment::all), "All");
  EXPECT_STREQ(SnifferWebListFilter::rawValue(Segment::saved), "Saved");
  EXPECT_STREQ(SnifferWebListFilter::rawValue(Segment::history), "History");
}

TEST(SnifferRelativeTimeTest, ShortTextsInTheUnitOfTheDistance) {
  const ScopedDefaultLocale locale("en_US");
  const SnifferRelativeTime relative;
  const double now = 800'000'000;
  struct Case {
    double secondsAgo;
    const char* text;
  };
  // Partial units are dropped: 5400 seconds is an hour and a half but reads "1 hr. ago", and 15
  // days reads "2 wk. ago". The negative distance puts the moment at now + 120, hence "in 2 min.".
  for (const Case& c : {Case{30, "30 sec. ago"}, Case{300, "5 min. ago"}, Case{5400, "1 hr. ago"},
                        Case{2 * 86400, "2 days ago"}, Case{15 * 86400, "2 wk. ago"}, Case{65 * 86400, "2 mo. ago"},
                        Case{800 * 86400, "2 yr. ago"}, Case{-120, "in 2 min."}}) {
    EXPECT_EQ(relative.text(now - c.secondsAgo, now), c.text) << c.secondsAgo;
  }
}

}  // namespace
