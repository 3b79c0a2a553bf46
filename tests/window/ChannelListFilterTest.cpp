/*
 * Checks how ChannelListFilter narrows a playlist by search text, country code and category, and
 * when it publishes the result. A list given to setList() is indexed as scheduled work, so a test
 * runs the ManualScheduler before it looks at the new rows; after that, a changed text or filter
 * takes effect at once. A filter built with 0 as its second argument sends its searches through
 * the scheduler too. Holding and finishing the background work by hand lets the tests look at the
 * states in between.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/ManualScheduler.h"
#include "support/ScopedDefaultLocale.h"
#include "window/channels/ChannelListFilter.h"

namespace {

// The defaults let a case name only the fields it is about. Cases are brace-initialised, so the
// order name, group, country, address matters: {"Canal Uno", "News", "US"}. A missing group or
// country is not the same as an empty one, and some tests depend on the difference.
struct EntryFields {
  std::string name;
  std::optional<std::string> group{};
  std::optional<std::string> country{};
  std::string address = "http://example.com/live.m3u8";
};

PlaylistEntry makeEntry(const EntryFields& fields) {
  // The address must be one that Url::parse accepts, because its result is dereferenced here.
  return PlaylistEntry{Uuid::random(), fields.name, *Url::parse(fields.address), std::nullopt, fields.group,
                       fields.country};
}

ImmutableList<PlaylistEntry> makeList(const std::vector<EntryFields>& fields) {
  std::vector<PlaylistEntry> entries;
  for (const EntryFields& each : fields) entries.push_back(makeEntry(each));
  return ImmutableList<PlaylistEntry>(std::move(entries));
}

// Walks the shown rows, not the whole list, and keeps their order, so comparing with the returned
// names checks the order as well.
std::vector<std::string> names(const ChannelListFilter::Result& result) {
  std::vector<std::string> shown;
  for (std::size_t row = 0; row < result.shownCount(); ++row) shown.push_back(result.shownEntry(row).name);
  return shown;
}

std::vector<std::string> texts(const ImmutableList<std::string>& list) { return list.elements(); }

class ChannelListFilterTest : public ::testing::Test {
protected:
  // Returns with the index finished, so whatever a test sets next is applied to these entries and
  // not to the previous list.
  void show(const std::vector<EntryFields>& fields) {
    filter.setList(makeList(fields));
    scheduler.runPending();
    ASSERT_FALSE(filter.isIndexing());
  }
  std::vector<std::string> shown() const { return names(filter.result.get()); }

  // The order of these members matters: the locale is in place before the filter is made, and the
  // scheduler the filter works with is made before it and destroyed after it.
  ScopedDefaultLocale locale{"en_US"};
  ManualScheduler scheduler;
  ChannelListFilter filter{scheduler};
};

struct MatchCase {
  // Also the name of the generated test, so it has to be unique and made of letters, digits and
  // underscores. The prefix "turkish" makes the case run under tr_TR.
  const char* label;
  const char* query;
  EntryFields entry;
  bool found;
};

class ChannelListFilterMatchTest : public ::testing::TestWithParam<MatchCase> {};

}  // namespace

TEST_P(ChannelListFilterMatchTest, SearchesNameAndGroupLikeTheUsersLanguage) {
  const MatchCase& c = GetParam();
  // Set before the filter exists, so that the entry is indexed and the query searched under the
  // same locale.
  ScopedDefaultLocale locale(std::string_view(c.label).starts_with("turkish") ? "tr_TR" : "en_US");
  ManualScheduler scheduler;
  ChannelListFilter filter(scheduler);
  filter.setList(makeList({c.entry}));
  scheduler.runPending();
  // The index is finished by now, and this filter searches directly, so the result can be read
  // without running the scheduler again.
  filter.searchText.set(c.query);
  EXPECT_EQ(filter.result->shownCount(), c.found ? 1u : 0u) << "query \"" << c.query << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelListFilterMatchTest,
    ::testing::Values(
        MatchCase{"lower_case_finds_capitals", "news", {"WORLD NEWS HD"}, true},
        MatchCase{"group_is_searched", "sport", {"Canal Uno", "Sports"}, true},
        MatchCase{"composed_query_finds_decomposed_name", "caf\xC3\xA9", {"Cafe\xCC\x81 TV"}, true},
        MatchCase{"decomposed_query_finds_composed_name", "cafe\xCC\x81", {"CAF\xC3\x89 TV"}, true},
        MatchCase{"accents_count", "cafe", {"Caf\xC3\xA9 TV"}, false},
        MatchCase{"no_accent_found_without_one", "caf\xC3\xA9", {"Cafe TV"}, false},
        MatchCase{"sharp_s_matches_double_s", "STRASSE", {"Stra\xC3\x9F" "e TV"}, true},
        MatchCase{"double_s_matches_sharp_s", "stra\xC3\x9F" "e", {"STRASSE"}, true},
        MatchCase{"turkish_dotted_capital_i", "istanbul", {"\xC4\xB0stanbul TV"}, true},
        MatchCase{"turkish_dotless_i", "\xC4\xB1sparta", {"ISPARTA"}, true},
        MatchCase{"turkish_i_is_not_dotless", "isparta", {"ISPARTA"}, false},
        MatchCase{"english_dotted_capital_i", "istanbul", {"\xC4\xB0stanbul TV"}, false},
        MatchCase{"spaces_and_newlines_match_all", " \n\t\r\n ", {"Anything"}, true},
        MatchCase{"query_trimmed_of_newlines", "\n news \r\n", {"World News"}, true},
        MatchCase{"inner_space_is_part_of_query", "world news", {"World  News"}, false},
        MatchCase{"address_never_searched", "example", {"Canal Uno", "News", "US", "http://example.com/a.m3u8"},
                  false},
        MatchCase{"country_code_never_searched", "us", {"Canal Uno", std::nullopt, "US"}, false},
        MatchCase{"country_name_never_searched", "germany", {"Canal Uno", std::nullopt, "DE"}, false},
        MatchCase{"no_match_across_name_and_group", "unonews", {"Canal Uno", "News"}, false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.label); });

TEST_F(ChannelListFilterTest, SearchThenCountryThenCategoryInListOrder) {
  show({{"Alpha News", "News", "US"},
        {"Beta", "Sport", "US"},
        {"Gamma News", "News", "DE"},
        {"Delta", "News", "us"},
        {"News Epsilon", std::nullopt, std::nullopt},
        {"Zeta", "news", "US"}});
  // The first number counts the shown rows, the second the whole list.
  EXPECT_EQ(filter.headerText(), "IPTV CHANNELS  \u00B7  6 / 6");

  filter.searchText.set("news");
  // Delta and Zeta have no "news" in their names and are found through their groups.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha News", "Gamma News", "Delta", "News Epsilon", "Zeta"}));
  // Of the five rows found, Gamma News is "DE", Delta is "us" and News Epsilon has no code, which
  // leaves two. The category then drops Zeta, whose group is "news".
  filter.selectedCountryCode.set("US");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha News", "Zeta"}));
  filter.selectedCategory.set("News");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha News"}));
  EXPECT_EQ(filter.headerText(), "IPTV CHANNELS  \u00B7  1 / 6");

  // Codes and titles compare exactly: "us" is not "US", "news" is not "News".
  filter.searchText.set("");
  // The category is still "News" at this point, and Delta has it.
  filter.selectedCountryCode.set("us");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Delta"}));
  filter.selectedCountryCode.set(std::nullopt);
  filter.selectedCategory.set("news");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Zeta"}));
}

TEST_F(ChannelListFilterTest, EntriesWithoutTheFieldFailASetFilter) {
  show({{"No fields"}, {"Empty group", ""}, {"Empty code", std::nullopt, ""}, {"Both", "Kids", "FR"}});
  // A missing group and an empty one both fail here, since neither equals "Kids".
  filter.selectedCategory.set("Kids");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Both"}));
  filter.selectedCategory.set(std::nullopt);
  filter.selectedCountryCode.set("FR");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Both"}));
  // The empty code is a code like any other.
  filter.selectedCountryCode.set("");
  // The two entries with no code at all stay out: absent is not the same as empty.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Empty code"}));
}

TEST_F(ChannelListFilterTest, SelectionAbsentFromANewListLeavesNothingAndStays) {
  show({{"One", "Sport", "DE"}, {"Two", "News", "FR"}});
  filter.selectedCountryCode.set("DE");
  filter.selectedCategory.set("Sport");
  EXPECT_EQ(shown(), (std::vector<std::string>{"One"}));

  // Neither "DE" nor "Sport" occurs in this list, so each filter alone would leave nothing.
  show({{"Three", "Kids", "US"}, {"Four", "Music", "US"}, {"Five", "Music", "IT"}});
  EXPECT_EQ(filter.result->shownCount(), 0u);
  EXPECT_EQ(filter.headerText(), "IPTV CHANNELS  \u00B7  0 / 3");
  // The choices are kept, not reset, so the user's selection outlives a list that lacks it.
  EXPECT_EQ(filter.selectedCountryCode.get(), "DE");
  EXPECT_EQ(filter.selectedCategory.get(), "Sport");

  filter.selectedCountryCode.set(std::nullopt);
  // Dropping the country changes nothing yet, because the category "Sport" still excludes all
  // three.
  EXPECT_EQ(filter.result->shownCount(), 0u);
  filter.selectedCategory.set(std::nullopt);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Three", "Four", "Five"}));
}

TEST_F(ChannelListFilterTest, CountryCodesAndCategoriesAsMenusList) {
  show({{"a", "Sport", "US"},
        {"b", "sport", "us"},
        {"c", "", "DE"},
        {"d", "  ", ""},
        {"e", "Music", "QQ"},
        {"f", "Sport", "US"},
        {"g", std::nullopt, std::nullopt},
        {"h", "Auto", "AT"},
        {"i", "music", "DE"}});
  // By name: "" (no name), Austria, Germany, QQ (the code itself), United
  // States twice; "US" and "us" are two items whose names compare equal.
  const std::vector<std::string> codes = texts(filter.countryCodes.get());
  // Nine entries give six codes: the second "US", the second "DE" and the missing code of "g" add
  // none.
  ASSERT_EQ(codes.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + 4),
            (std::vector<std::string>{"", "AT", "DE", "QQ"}));
  // The two share a name, so sorting by name alone does not order them. This pair is expected in a
  // fixed order, whereas the category pairs below may come either way round.
  EXPECT_EQ((std::vector<std::string>(codes.begin() + 4, codes.end())), (std::vector<std::string>{"US", "us"}));

  // The empty title goes, a title of spaces stays (spaces sort first), and
  // titles that differ in case are two adjacent items.
  const std::vector<std::string> categories = texts(filter.categories.get());
  // The repeated "Sport", the empty title and the missing group add nothing, which leaves six of
  // nine.
  ASSERT_EQ(categories.size(), 6u);
  EXPECT_EQ(categories[0], "  ");
  EXPECT_EQ(categories[1], "Auto");
  EXPECT_TRUE((categories[2] == "Music" && categories[3] == "music") ||
              (categories[2] == "music" && categories[3] == "Music"));
  EXPECT_TRUE((categories[4] == "Sport" && categories[5] == "sport") ||
              (categories[4] == "sport" && categories[5] == "Sport"));
}

TEST_F(ChannelListFilterTest, NarrowingAQueryGivesWhatAFreshSearchGives) {
  show({{"Cafe\xCC\x81 One"}, {"Cafe Two"}, {"Cafeteria"}, {"Caf\xC3\xA9 Three"}, {"Other"}});
  // Each step narrows the last; the accent typed after "cafe" changes the
  // last letter rather than adding one.
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } steps[] = {
      {"c", {"Cafe\xCC\x81 One", "Cafe Two", "Cafeteria", "Caf\xC3\xA9 Three"}},
      {"cafe", {"Cafe Two", "Cafeteria"}},
      {"cafe\xCC\x81", {"Cafe\xCC\x81 One", "Caf\xC3\xA9 Three"}},
      {"cafe\xCC\x81 o", {"Cafe\xCC\x81 One"}},
      {"caf", {"Cafe\xCC\x81 One", "Cafe Two", "Cafeteria", "Caf\xC3\xA9 Three"}},
      {"cafet", {"Cafeteria"}},
  };
  // One filter takes all the steps in turn, so each result is reached from the state the last one
  // left. From "cafe" to "cafe\xCC\x81" the text grows, yet the expected rows change from Cafe Two
  // and Cafeteria to the two accented names. Searching only the earlier matches would find
  // neither. Going back to "caf" must bring dropped rows back.
  for (const auto& step : steps) {
    filter.searchText.set(step.query);
    EXPECT_EQ(shown(), step.expected) << step.query;
  }
}

TEST_F(ChannelListFilterTest, KeepsTheShownListUntilTheNewOneIsIndexed) {
  show({{"Old"}});
  // Kept so that the checks below can tell that the result still belongs to this list.
  const ImmutableList<PlaylistEntry> old = filter.result->list;
  scheduler.holdBackgroundWork();
  // Replaced before its index is finished, so "First" must not appear at any later point.
  filter.setList(makeList({{"First"}}));
  const ImmutableList<PlaylistEntry> newest = makeList({{"Newest"}, {"Second"}});
  filter.setList(newest);
  EXPECT_TRUE(filter.isIndexing());
  EXPECT_EQ(filter.result->list, old);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Old"}));

  // Both calls are needed: the first completes the held work, the second runs what is pending on
  // the main loop, where the new list takes over.
  scheduler.finishBackgroundWork();
  scheduler.runPending();
  EXPECT_FALSE(filter.isIndexing());
  EXPECT_EQ(filter.result->list, newest);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Newest", "Second"}));

  // An empty list applies at once: the checks below pass without running the scheduler.
  filter.setList({});
  EXPECT_EQ(filter.result->totalCount(), 0u);
  EXPECT_TRUE(filter.countryCodes->empty());
}

TEST_F(ChannelListFilterTest, SearchTextAndFiltersApplyToANewList) {
  show({{"Alpha"}});
  filter.searchText.set("news");
  filter.selectedCategory.set("World");
  // News Two fails the category and Other fails the search, so both settings made for the earlier
  // list must still be in force.
  show({{"News One", "World"}, {"News Two", "Local"}, {"Other", "World"}});
  EXPECT_EQ(shown(), (std::vector<std::string>{"News One"}));
}

TEST_F(ChannelListFilterTest, AnUnchangedResultPublishesNothing) {
  show({{"News One"}, {"News Two"}});
  int changes = 0;
  // Connected after show(), so the publication of the list itself is not counted.
  const ScopedConnection connection =
      filter.result.signalChanged().connect([&](const auto&, const auto&) { ++changes; });
  // Trimming and ignoring case turn all three texts into the same query, and both entries match
  // it. The shown rows are those of the empty text before it, so no signal is due although the
  // text changed.
  filter.searchText.set("news");
  filter.searchText.set("news ");
  filter.searchText.set("NEWS");
  EXPECT_EQ(changes, 0);
  // Drops News Two, the first real change to the rows.
  filter.searchText.set("one");
  EXPECT_EQ(changes, 1);
}

namespace {

// A filter that hands every search to a worker, as it does for lists too
// large or too hostile to search between two frames.
class ChannelListFilterWorkerSearchTest : public ChannelListFilterTest {
protected:
  // Uses the same scheduler as the fixture's own filter, so one runPending() moves both forward.
  ChannelListFilter workerFilter{scheduler, 0};

  void showInWorkerFilter(const std::vector<EntryFields>& fields) {
    workerFilter.setList(makeList(fields));
    scheduler.runPending();
  }
  std::vector<std::string> workerShown() const { return names(workerFilter.result.get()); }
};

}  // namespace

TEST_F(ChannelListFilterWorkerSearchTest, FindsWhatTheMainLoopSearchFinds) {
  const std::vector<EntryFields> list = {{"Cafe\xCC\x81 One", "News"}, {"Cafe Two"}, {"Cafeteria", "Food"},
                                         {"Caf\xC3\xA9 Three"}, {"Other", "Cafe"}};
  show(list);
  showInWorkerFilter(list);
  // The filter that searches directly serves as the reference. The queries narrow, widen again,
  // empty the text to show all rows, and end with words that occur only in groups: "food" finds
  // Cafeteria, "news" the first entry.
  for (const char* query : {"c", "cafe", "cafe\xCC\x81", "cafe\xCC\x81 o", "caf", "cafet", "", "food", "news"}) {
    filter.searchText.set(query);
    workerFilter.searchText.set(query);
    scheduler.runPending();
    // Checked first, since rows left from the previous query would make the comparison
    // meaningless.
    EXPECT_FALSE(workerFilter.isSearching()) << query;
    EXPECT_EQ(workerShown(), shown()) << query;
  }
  // Text and category are both set before the scheduler runs. "cafe" finds Cafe Two, Cafeteria
  // and, by its group, Other; only Cafeteria is in "Food".
  workerFilter.searchText.set("cafe");
  workerFilter.selectedCategory.set("Food");
  scheduler.runPending();
  EXPECT_EQ(workerShown(), (std::vector<std::string>{"Cafeteria"}));
}

TEST_F(ChannelListFilterWorkerSearchTest, KeepsTheShownResultAndPublishesOnlyTheNewestSearch) {
  showInWorkerFilter({{"Alpha"}, {"Alps"}, {"Beta"}, {"Alpine"}});
  std::vector<std::vector<std::string>> published;
  const ScopedConnection connection = workerFilter.result.signalChanged().connect(
      [&](const auto&, const ChannelListFilter::Result& result) { published.push_back(names(result)); });

  // Typed a character at a time while the worker is busy: each keystroke
  // supersedes the search before it.
  scheduler.holdBackgroundWork();
  for (const char* typed : {"a", "al", "alp"}) workerFilter.searchText.set(typed);
  EXPECT_TRUE(workerFilter.isSearching());
  // A superseded search is not taken out of the queue: all three are still held, and the older
  // ones must be ignored when they finish.
  EXPECT_EQ(scheduler.heldBackgroundWorkCount(), 3u);
  EXPECT_EQ(workerShown(), (std::vector<std::string>{"Alpha", "Alps", "Beta", "Alpine"})) << "shown until done";
  scheduler.finishBackgroundWork();
  scheduler.runPending();
  EXPECT_FALSE(workerFilter.isSearching());
  // Three searches ran but only one result was published, that of "alp".
  EXPECT_EQ(published, (std::vector<std::vector<std::string>>{{"Alpha", "Alps", "Alpine"}}));

  // Typed further, then back to the text shown: the search under way is
  // dropped and nothing changes.
  published.clear();
  scheduler.holdBackgroundWork();
  workerFilter.searchText.set("alpx");
  workerFilter.searchText.set("alp");
  // The shown result already answers "alp", so no new search is needed, and the held one for
  // "alpx" must come to nothing when it finishes.
  EXPECT_FALSE(workerFilter.isSearching());
  scheduler.finishBackgroundWork();
  scheduler.runPending();
  EXPECT_TRUE(published.empty());

  // Two keystrokes while the worker is busy: only the last one's result
  // shows.
  scheduler.holdBackgroundWork();
  workerFilter.searchText.set("alph");
  workerFilter.searchText.set("alpi");
  scheduler.finishBackgroundWork();
  scheduler.runPending();
  // A result for "alph" would appear here as an extra entry holding "Alpha".
  EXPECT_EQ(published, (std::vector<std::vector<std::string>>{{"Alpine"}}));
}

TEST_F(ChannelListFilterWorkerSearchTest, ANewListWaitsForItsSearchBeforeItShows) {
  showInWorkerFilter({{"Old News"}, {"Old Sport"}});
  workerFilter.searchText.set("news");
  scheduler.runPending();
  ASSERT_EQ(workerShown(), (std::vector<std::string>{"Old News"}));
  // Holds the list itself, to show below that it is still the one in the result.
  const ImmutableList<PlaylistEntry> old = workerFilter.result->list;

  scheduler.holdBackgroundWork();
  workerFilter.setList(makeList({{"New News"}, {"New Sport"}, {"More News"}}));
  scheduler.finishBackgroundWork();  // the index
  // Held again before runPending(), which delivers the index and starts the search over it.
  // Otherwise that search could finish in the same call and the state in between could not be
  // seen.
  scheduler.holdBackgroundWork();
  scheduler.runPending();
  EXPECT_TRUE(workerFilter.isSearching());
  EXPECT_EQ(workerFilter.result->list, old) << "never the new list unsearched";
  scheduler.finishBackgroundWork();  // its search
  scheduler.runPending();
  // Both steps are done, and New Sport has not been shown at any point checked.
  EXPECT_EQ(workerShown(), (std::vector<std::string>{"New News", "More News"}));
}
