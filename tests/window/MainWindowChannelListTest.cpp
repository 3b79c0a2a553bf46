/*
 * Puts IPTV playlist texts through the model and checks which channels the main window's state
 * then shows, what its header reads, and what playing or saving a channel does. loadList() answers
 * the model's request from a scripted HTTP client; the tests then narrow the list from the state's
 * side or from the ChannelListFilter's, which are kept equal, and read the rows back through
 * filteredPlaylist(). Time and deferred work advance in run(), so a test calls it before checking
 * what arrives later.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "window/MainWindowStateFixture.h"

using namespace std::chrono_literals;

namespace {

Url url(std::string_view text) { return *Url::parse(text); }

constexpr const char* listAddress = "http://lists.example.com/tv.m3u";

// Four channels: two news channels, one of them with its news only in the
// category, and a channel whose address alone says "news".
constexpr const char* worldList =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-country=\"DE\" group-title=\"News\",Tagesschau\n"
    "http://h.example.com/de/1.m3u8\n"
    "#EXTINF:-1 tvg-country=\"US\" group-title=\"General\",CBS NEWS 24\n"
    "http://h.example.com/us/2.m3u8\n"
    "#EXTINF:-1 tvg-country=\"FR\" group-title=\"Kids\",Gulli\n"
    "http://h.example.com/news/3.m3u8\n"
    "#EXTINF:-1,Local\n"
    "http://h.example.com/4.m3u8\n";

class MainWindowChannelListTest : public MainWindowStateFixture {
protected:
  // Opens `address` as an IPTV list, answers it with `body` and lets the
  // Network list index it.
  void loadList(const std::string& body) {
    model.openRemote(listAddress, std::nullopt);
    run();
    // size() - 1 below would wrap around with no request pending. A failed ASSERT returns from
    // this function only, so callers wrap loadList() in ASSERT_NO_FATAL_FAILURE to end the test as
    // well.
    ASSERT_FALSE(http.pending.empty());
    http.answer(http.pending.size() - 1, body);
    run();
    run();
    ASSERT_FALSE(state.networkChannelFilter().isIndexing());
  }

  std::vector<std::string> shownNames() const {
    std::vector<std::string> names;
    const ChannelListFilter::Result& result = state.filteredPlaylist();
    for (std::size_t row = 0; row < result.shownCount(); ++row) names.push_back(result.shownEntry(row).name);
    return names;
  }

  ChannelListFilter& listFilter() { return state.networkChannelList().channelFilter(); }
};

using Names = std::vector<std::string>;
using Texts = std::vector<std::string>;

Texts texts(const ImmutableList<std::string>& list) { return Texts(list.begin(), list.end()); }

}  // namespace

TEST_F(MainWindowChannelListTest, TheModelsListIsFilteredByTheWindowsSearchAndSelections) {
  ASSERT_NO_FATAL_FAILURE(loadList(worldList));
  EXPECT_EQ(state.filteredPlaylist().list, *state.networkPlaylist) << "the Network list itself";
  EXPECT_EQ(state.playlistHeaderText(), "IPTV CHANNELS  \u00B7  4 / 4");

  // The filter receives the text as typed, blanks included, yet matching ignores the surrounding
  // whitespace and the letter case: Tagesschau passes by its category News, CBS NEWS 24 by its
  // name. Gulli has "news" in its address alone and drops out.
  state.channelSearch.set(" \n news\t\n");
  EXPECT_EQ(listFilter().searchText.get(), " \n news\t\n");
  EXPECT_EQ(shownNames(), (Names{"Tagesschau", "CBS NEWS 24"})) << "name and category, never the address";
  EXPECT_EQ(state.playlistHeaderText(), "IPTV CHANNELS  \u00B7  2 / 4");

  state.selectedCountryCode.set("US");
  EXPECT_EQ(shownNames(), (Names{"CBS NEWS 24"}));
  // The conditions all have to hold: CBS NEWS 24 passes the search and US, but its category is
  // General, so News leaves no row. The total of 4 in the header is not narrowed.
  state.selectedCategory.set("News");
  EXPECT_EQ(shownNames(), Names{});
  EXPECT_EQ(state.playlistHeaderText(), "IPTV CHANNELS  \u00B7  0 / 4");

  // The panel's field and menus set the filter, which sets the window's
  // state back.
  listFilter().searchText.set("gulli");
  listFilter().selectedCountryCode.set("FR");
  // Gulli is in Kids, so the News selected above has to be cleared or no row would pass.
  listFilter().selectedCategory.set(std::nullopt);
  EXPECT_EQ(state.channelSearch.get(), "gulli");
  EXPECT_EQ(state.selectedCountryCode.get(), std::optional<std::string>("FR"));
  EXPECT_EQ(state.selectedCategory.get(), std::nullopt);
  EXPECT_EQ(shownNames(), (Names{"Gulli"}));

  // Choosing a section clears the search and both filters, of the list too.
  state.clickSection(PlayerSidebarSection::network);
  EXPECT_EQ(listFilter().searchText.get(), "");
  EXPECT_EQ(listFilter().selectedCountryCode.get(), std::nullopt);
  EXPECT_EQ(listFilter().selectedCategory.get(), std::nullopt);
  EXPECT_EQ(state.playlistHeaderText(), "IPTV CHANNELS  \u00B7  4 / 4");

  // Countries are ordered by their names, not by their codes, which would put DE first. The
  // channel Local has neither attribute and adds no blank entry to either list.
  EXPECT_EQ(texts(state.playlistCountryCodes()), (Texts{"FR", "DE", "US"})) << "France, Germany, United States";
  EXPECT_EQ(texts(state.playlistCategories()), (Texts{"General", "Kids", "News"}));
}

TEST_F(MainWindowChannelListTest, TheDisplayedListFollowsTheSectionAndTheClearButtonEmptiesTheNetworkList) {
  ASSERT_NO_FATAL_FAILURE(loadList(worldList));
  store.save(url("http://saved.example.com/a.m3u8"), std::string("Saved"));
  EXPECT_EQ(state.displayedPlaylist(), *state.networkPlaylist);

  state.clickSection(PlayerSidebarSection::localM3U);
  ASSERT_EQ(state.displayedPlaylist().size(), 1u);
  EXPECT_EQ(state.displayedPlaylist()[0].name, "Saved");
  // A list published now reaches no list: the Network list stays.
  ASSERT_NO_FATAL_FAILURE(loadList("#EXTINF:-1,Other\nhttp://h.example.com/o.m3u8\n"));
  EXPECT_EQ(state.filteredPlaylist().totalCount(), 4u);

  state.selectedSidebarSection.set(std::nullopt);
  EXPECT_EQ(state.displayedPlaylist(), *state.networkPlaylist) << "no section shows the Network list";

  state.clickSection(PlayerSidebarSection::network);
  state.clearNetworkStream();
  run();
  EXPECT_TRUE(state.displayedPlaylist().empty());
  EXPECT_EQ(state.filteredPlaylist().totalCount(), 0u);
  EXPECT_EQ(state.playlistHeaderText(), "IPTV CHANNELS  \u00B7  0 / 0");
}

TEST_F(MainWindowChannelListTest, ASelectionANewListLacksStaysAndLeavesNothingUntilItIsCleared) {
  ASSERT_NO_FATAL_FAILURE(loadList(worldList));
  state.selectedCountryCode.set("DE");
  state.selectedCategory.set("News");
  state.channelSearch.set("tages");
  EXPECT_EQ(shownNames(), (Names{"Tagesschau"}));

  // The first entry keeps its name and address but is now AT and "news", so neither DE nor News
  // matches it; the second has no country or category at all.
  ASSERT_NO_FATAL_FAILURE(loadList("#EXTINF:-1 tvg-country=\"AT\" group-title=\"news\",Tagesschau\n"
                                   "http://h.example.com/de/1.m3u8\n"
                                   "#EXTINF:-1,Tagesschau 2\nhttp://h.example.com/de/2.m3u8\n"));
  EXPECT_EQ(state.playlistHeaderText(), "IPTV CHANNELS  \u00B7  0 / 2") << "titles compare exactly";
  EXPECT_EQ(state.selectedCountryCode.get(), std::optional<std::string>("DE"));
  EXPECT_EQ(state.selectedCategory.get(), std::optional<std::string>("News"));
  EXPECT_EQ(texts(state.playlistCountryCodes()), (Texts{"AT"}));
  EXPECT_EQ(texts(state.playlistCategories()), (Texts{"news"}));

  state.selectedCountryCode.set(std::nullopt);
  EXPECT_EQ(shownNames(), Names{}) << "the category still holds";
  state.selectedCategory.set(std::nullopt);
  EXPECT_EQ(shownNames(), (Names{"Tagesschau", "Tagesschau 2"})) << "the search still holds";
}

// savedName is the name expected in the store; listedName goes into the channel and the toast, and
// address supplies a name when listedName is blank.
struct SaveCase {
  const char* name;
  std::string listedName;
  std::string address;
  std::string savedName;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SaveCase's namespace;
// without it a failure would print the struct's bytes.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveToLocalM3UTest : public MainWindowChannelListTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveToLocalM3UTest, ACopyGoesToTheTopUnderItsSavedNameAndTheToastNamesTheChannelAsListed) {
  const SaveCase& c = GetParam();
  store.save(url("http://older.example.com/x.m3u8"), std::string("Older"));
  const PlaylistEntry channel{Uuid::random(), c.listedName, url(c.address), url("http://logos.example.com/l.png"),
                              std::string("News"), std::string("DE")};

  state.networkChannelList().save(channel);

  // The older entry has another address and therefore stays, which also lets front() prove that
  // the copy went to the top.
  ASSERT_EQ(store.entries->size(), 2u);
  const PlaylistEntry& saved = store.entries->front();
  EXPECT_EQ(saved.name, c.savedName);
  EXPECT_NE(saved.id, channel.id) << "a copy of its own";
  EXPECT_EQ(saved.url, channel.url);
  EXPECT_EQ(saved.logoURL, channel.logoURL);
  EXPECT_EQ(saved.groupTitle, channel.groupTitle);
  EXPECT_EQ(saved.countryCode, channel.countryCode);
  EXPECT_EQ(model.toastMessage.get(), std::optional<std::string>("Saved to Local M3U: " + c.listedName));
  // The toast's time counts from the save: still there at 2799 ms, gone at 2800.
  run(2800ms - 1ms);
  EXPECT_TRUE(model.toastMessage->has_value());
  run(1ms);
  EXPECT_FALSE(model.toastMessage->has_value()) << "2.8 seconds";
}

// Blank names fall back on the last path part without its final extension: stream.m3u8 gives
// stream, b.c.ts gives b.c, and an address with no file name gives the slash.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveToLocalM3UTest,
    testing::Values(SaveCase{"Trimmed", " \t BBC One \n", "http://h.example.com/live/bbc.m3u8", "BBC One"},
                    SaveCase{"BlankTakesTheFileStem", "  \n ", "http://h.example.com/live/stream.m3u8", "stream"},
                    SaveCase{"EmptyKeepsInnerDots", "", "http://h.example.com/a/b.c.ts", "b.c"},
                    SaveCase{"BlankWithoutAFileName", " ", "http://h.example.com/", "/"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowChannelListTest, SavingAgainLeavesOneFreshCopyAtTheTop) {
  const PlaylistEntry channel{Uuid::random(), "News 24", url("http://h.example.com/n.m3u8"), std::nullopt,
                              std::nullopt, std::nullopt};
  state.saveToLocalM3U(channel);
  const Uuid first = store.entries->front().id;
  // Moves the first copy off the top, so that the later size of 2 and the new id show it was
  // replaced, not left in place or added to.
  store.save(url("http://other.example.com/o.m3u8"), std::string("Other"));
  // Replaces the first save's toast, so the text found at the end can only come from the second
  // save.
  model.showToast("", 0);
  run();

  state.saveToLocalM3U(channel);
  ASSERT_EQ(store.entries->size(), 2u);
  EXPECT_EQ(store.entries->front().url, channel.url);
  EXPECT_NE(store.entries->front().id, first);
  EXPECT_EQ(store.entries->back().name, "Other");
  EXPECT_EQ(model.toastMessage.get(), std::optional<std::string>("Saved to Local M3U: News 24")) << "shown again";
}

TEST_F(MainWindowChannelListTest, RowsOfOneAddressArePlayingAndSavedTogether) {
  ASSERT_NO_FATAL_FAILURE(loadList("#EXTINF:-1,First\nhttp://h.example.com/same.m3u8\n"
                                   "#EXTINF:-1,Second\nhttp://h.example.com/same.m3u8\n"
                                   "#EXTINF:-1,Third\nhttp://h.example.com/third.m3u8\n"));
  ChannelListPort& port = state.networkChannelList();
  int rowStateChanges = 0;
  // Declared after the counter that its callback writes, so it disconnects before the counter goes
  // out of scope.
  const ScopedConnection counted = port.signalRowStatesChanged().connect([&] { ++rowStateChanges; });
  const ChannelListFilter::Result& result = state.filteredPlaylist();
  const PlaylistEntry first = result.shownEntry(0);
  const PlaylistEntry second = result.shownEntry(1);
  const PlaylistEntry third = result.shownEntry(2);
  EXPECT_FALSE(port.isCurrent(first.url));

  // Rows are matched by address, so playing Second marks First too, while the title is the name of
  // the row that was played.
  port.play(second);
  run();
  EXPECT_EQ(model.currentURL.get(), std::optional<Url>(second.url));
  EXPECT_EQ(model.title.get(), "Second");
  EXPECT_TRUE(model.isLiveStream.get());
  EXPECT_TRUE(port.isCurrent(first.url));
  EXPECT_TRUE(port.isCurrent(second.url));
  EXPECT_FALSE(port.isCurrent(third.url));
  EXPECT_GE(rowStateChanges, 1);

  // Starts the count anew, so the last check sees only changes that follow the save.
  rowStateChanges = 0;
  port.save(first);
  EXPECT_TRUE(port.isSaved(first.url));
  EXPECT_TRUE(port.isSaved(second.url));
  EXPECT_FALSE(port.isSaved(third.url));
  EXPECT_GE(rowStateChanges, 1);
}
