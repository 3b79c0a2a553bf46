/*
 * Drives a whole main window through its sidebar: channel lists are loaded, searched, filtered,
 * played and saved, and both the widgets and the state behind them are checked. The fixture builds
 * the window on the rig's model and store. GTK does layout, popups and row binding in the main
 * loop, so the tests wait with runMainLoopUntil for those, but check directly where a change must
 * take effect at once. The large generated list tests scale, and a single huge entry tests that
 * long text is cut without widening the window.
 */
#include <gtest/gtest.h>

#include <string>

#include <gtkmm/window.h>

#include "platform/Text.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LongListRowInput.h"
#include "support/gtk/MainWindowRig.h"
#include "window/MainWindow.h"
#include "window/channels/IPTVChannelRow.h"
#include "window/localm3u/LocalM3UChannelRow.h"
#include "window/localm3u/LocalM3UTexts.h"

using namespace std::chrono_literals;

namespace {

// The expected header texts and the count of 405 news channels below are worked out from this
// number, so they change with it.
constexpr std::size_t channelCount = 16196;

// A list the size of the large public lists, written as they are: every
// 40th channel a news channel, categories and countries repeating, one in
// nine channels without a country.
std::string generatedList(const TestHttpServer& server) {
  // The two arrays have 4 and 9 items, which share no factor, so every pairing of category and
  // country turns up once in 36 channels. The empty country leaves the tvg-country attribute out
  // altogether.
  static const char* const groups[] = {"General", "Sport_HD", "Music", "Kids"};
  static const char* const countries[] = {"US", "DE", "FR", "TR", "BR", "IT", "ES", "GB", ""};
  std::string text = "#EXTM3U\n";
  for (std::size_t i = 0; i < channelCount; ++i) {
    // A channel with i % 40 == 7 also has i % 4 == 3, so every "World News" channel is in "Kids".
    // The test relies on this when it combines the search with that category.
    const std::string name = (i % 40 == 7 ? "World News " : "Channel ") + std::to_string(i);
    const std::string country = countries[i % std::size(countries)];
    text += "#EXTINF:-1" + (country.empty() ? std::string() : " tvg-country=\"" + country + "\"") +
            " group-title=\"" + groups[i % 4] + "\"," + name + "\n" +
            server.url("/live/" + std::to_string(i) + ".m3u8").absoluteString() + "\n";
  }
  return text;
}

// As a click does: the button's "clicked" signal.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
void click(SymbolButton& button) { clickSymbolButton(button); }

// Looks only at the rows bound at the moment, so null can also mean that the entry is scrolled out
// of sight or not laid out yet. Callers therefore wait for it. The full entry name is compared,
// not the title that the row shows.
IPTVChannelRow* rowShowing(ChannelListView& view, const std::string& name) {
  for (const auto& [row, item] : view.boundRows())
    if (row->entry() && row->entry()->name == name) return row;
  return nullptr;
}

// The base classes are constructed in this order and before the members, so the English locale and
// the rig's model and store are in place when the window is built, and they outlive it.
class MainWindowChannelListViewTest : public ::testing::Test, private EnglishLocale, protected MainWindowRig {
protected:
  MainWindowChannelListViewTest() {
    window.set_application(application);
    window.set_default_size(900, 700);
    window.present();
    // Before the first layout the widgets have no size, so the fixture lets the window get one
    // before a test starts.
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
  }
  // Destroys the window while the server and the rig it was built on still exist.
  ~MainWindowChannelListViewTest() override { window.destroy(); }

  ChannelListPanel& panel() { return window.sidebar().networkPanel().channelListPanel(); }

  TestHttpServer server;
  MainWindow window{{.model = model, .videoArea = videoArea, .faces = faces, .localM3UStore = store,
                     .initialSize = initialSizeGiven}};
};

}  // namespace

TEST_F(MainWindowChannelListViewTest, AListOpenedByItsAddressShowsFiltersPlaysAndSavesARow) {
  // The channel addresses point at this same server, so playing one stays on the local machine.
  server.serve("/iptv.m3u", {.body = generatedList(server), .contentType = "audio/x-mpegurl"});
  window.state().toggleSidebarFromButton();
  EXPECT_FALSE(panel().get_visible()) << "no list, no panel";

  NetworkPanelView& network = window.sidebar().networkPanel();
  network.addressField().set_text(server.url("/iptv.m3u").absoluteString());
  network.addressField().activate();
  // A longer limit than the other waits have, as it covers fetching and parsing more than sixteen
  // thousand channels.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().list().positions().count() == channelCount; }, 30s));
  EXPECT_TRUE(panel().get_visible());
  EXPECT_EQ(panel().header().get_text(), "IPTV CHANNELS  \u00B7  16196 / 16196");
  ASSERT_TRUE(runMainLoopUntil([&] { return rowShowing(panel().list(), "Channel 0") != nullptr; }));
  EXPECT_TRUE(runMainLoopUntil([&] { return panel().list().get_height() > 300; }))
      << "the list takes the column's height below the fields";
  // One widget for each channel would be 16196 rows; the bound only has to tell that apart from a
  // list that reuses its rows.
  EXPECT_LT(panel().list().boundRows().size(), 1000u) << "rows only near the visible part";
  EXPECT_EQ(rowShowing(panel().list(), "Channel 0")->subtitle(),
            std::optional<std::string>("United States  \u00B7  General"));

  // Typed a character at a time, each keystroke narrows the list at once.
  std::size_t shown = channelCount;
  for (const std::string typed : {"n", "ne", "new", "news"}) {
    panel().searchField().set_text(typed);
    // The main loop does not run between set_text and this count, so the filter has to be done
    // within the change itself. An equal count is allowed, since a longer text may match the same
    // channels.
    EXPECT_LE(panel().list().positions().count(), shown) << typed;
    shown = panel().list().positions().count();
  }
  EXPECT_EQ(window.state().channelSearch.get(), "news");
  // The news channels are 7, 47 and so on up to 16167, which is 7 + 40 × 404, so there are 405.
  EXPECT_EQ(shown, 405u);
  EXPECT_EQ(panel().header().get_text(), "IPTV CHANNELS  \u00B7  405 / 16196");

  // Germany, then Kids: the menus list the list's own countries and titles.
  panel().countryMenu().popup();
  // Zero doubles as "not found", so the assertion after the loop catches a missing country. This
  // works because the countries do not start at the top of the menu.
  std::size_t germany = 0;
  for (std::size_t i = 0; i < panel().countryMenu().items().size(); ++i)
    if (panel().countryMenu().items()[i].title == "Germany") germany = i;
  ASSERT_GT(germany, 0u);
  // An item's button exists only once the popup has shown it, so the click has to wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().countryMenu().shownItemButton(germany) != nullptr; }));
  click(*panel().countryMenu().shownItemButton(germany));
  EXPECT_EQ(window.state().selectedCountryCode.get(), std::optional<std::string>("DE"));
  panel().categoryMenu().popup();
  std::size_t kids = 0;
  for (std::size_t i = 0; i < panel().categoryMenu().items().size(); ++i)
    if (panel().categoryMenu().items()[i].title == "Kids") kids = i;
  ASSERT_GT(kids, 0u);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().categoryMenu().shownItemButton(kids) != nullptr; }));
  click(*panel().categoryMenu().shownItemButton(kids));
  EXPECT_EQ(window.state().selectedCategory.get(), std::optional<std::string>("Kids"));
  EXPECT_EQ(panel().countryMenu().label().get_text(), "Germany");
  EXPECT_EQ(panel().categoryMenu().label().get_text(), "Kids");
  const ChannelListFilter::Result& result = window.state().filteredPlaylist();
  // Without this the loop below would pass on an empty result. Search, country and category
  // together leave 45 channels, from 127 in steps of 360: 127 % 40 is 7, 127 % 9 is 1 for "DE" and
  // 127 % 4 is 3 for "Kids".
  ASSERT_GT(result.shownCount(), 0u);
  for (std::size_t row = 0; row < result.shownCount(); ++row) {
    EXPECT_EQ(result.shownEntry(row).countryCode, std::optional<std::string>("DE"));
    EXPECT_EQ(result.shownEntry(row).groupTitle, std::optional<std::string>("Kids"));
  }
  EXPECT_EQ(panel().header().get_text().raw(),
            "IPTV CHANNELS  \u00B7  " + std::to_string(result.shownCount()) + " / 16196");

  // A click on a row plays it live under its name; the row marks itself.
  const std::string name = result.shownEntry(0).name;
  ASSERT_TRUE(runMainLoopUntil([&] {
    return rowShowing(panel().list(), name) != nullptr;
  }));
  IPTVChannelRow* row = rowShowing(panel().list(), name);
  clickRow(*row);
  EXPECT_EQ(model.currentURL.get(), std::optional<Url>(result.shownEntry(0).url));
  EXPECT_TRUE(model.isLiveStream.get());
  // The row's mark is waited for, while the model's address is expected directly after the click.
  ASSERT_TRUE(runMainLoopUntil([&] { return row->isCurrent(); }));
  EXPECT_EQ(row->title(), name);

  click(row->saveButton());
  ASSERT_EQ(store.entries->size(), 1u);
  EXPECT_EQ(store.entries->front().name, name);
  EXPECT_TRUE(row->isSaved());
  EXPECT_EQ(row->saveTooltip(), "Saved to Local M3U (Click to re-save)");
  EXPECT_EQ(model.toastMessage.get(), std::optional<std::string>("Saved to Local M3U: " + name));

  // A section click clears the search and the filters, in the panel too.
  click(window.sidebar().sectionButton(PlayerSidebarSection::network));
  // The label texts are the menus' names again, which shows that the selection is gone from the
  // widgets and not only from the state; the full count shows that the list was filtered anew.
  EXPECT_EQ(panel().searchField().get_text(), "");
  EXPECT_EQ(panel().countryMenu().label().get_text(), "Countries");
  EXPECT_EQ(panel().categoryMenu().label().get_text(), "Category");
  EXPECT_EQ(panel().header().get_text(), "IPTV CHANNELS  \u00B7  16196 / 16196");
}

namespace {

// Which of the window's two channel search fields a case edits; both show
// the window's one search text.
struct SearchFieldCase {
  const char* name;
  PlayerSidebarSection section;
};

// Adds the parameter to the existing fixture, so each case gets a fresh window of its own.
class MainWindowSearchFieldTest : public MainWindowChannelListViewTest,
                                  public ::testing::WithParamInterface<SearchFieldCase> {
protected:
  Gtk::Entry& searchField() {
    if (GetParam().section == PlayerSidebarSection::localM3U) return window.sidebar().localM3UPanel().searchField();
    return panel().searchField();
  }
  // What a key press makes the field's text do: the same keybinding signals
  // GTK's keys emit, so the edit starts at the caret and moves it.
  void type(const std::string& text) {
    // A Gtk::Entry leaves its editing to an inner GtkText, its delegate, and it is that widget
    // which has these signals.
    g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(searchField().gobj())), "insert-at-cursor",
                          text.c_str());
  }
  void pressBackspace() {
    g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(searchField().gobj())), "backspace");
  }
};

}  // namespace

TEST_P(MainWindowSearchFieldTest, EditingKeepsTheCaretWhereTheUserTypes) {
  const std::vector<PlaylistEntry> entries = {
      {Uuid::random(), "Alpha", *Url::parse("http://127.0.0.1:9/alpha.m3u8"), std::nullopt, std::nullopt, std::nullopt},
      {Uuid::random(), "Xalt", *Url::parse("http://127.0.0.1:9/xalt.m3u8"), std::nullopt, std::nullopt, std::nullopt}};
  // Both sources get the same entries, so the list under test has rows whichever section the case
  // opens.
  store.replaceAll(entries);
  model.playlist.set(ImmutableList<PlaylistEntry>(entries));
  window.state().toggleSidebarFromButton();
  click(window.sidebar().sectionButton(GetParam().section));
  ASSERT_TRUE(runMainLoopUntil([&] { return searchField().get_mapped(); }));
  // The field is mapped by now; a hidden one could not take the focus.
  searchField().grab_focus();

  // The text runs "a", "al", "alp", "al", "a" and ends as "aX". If the state's echo rewrote the
  // field and sent the caret to the start, the "X" would land in front and give "Xa", so both the
  // text and position 2 are checked.
  for (const char* typed : {"a", "l", "p"}) type(typed);
  pressBackspace();
  pressBackspace();
  type("X");
  EXPECT_EQ(searchField().get_text(), "aX");
  EXPECT_EQ(searchField().get_position(), 2);
  EXPECT_EQ(window.state().channelSearch.get(), "aX");

  // Set from elsewhere, the field shows the new text and sends nothing back.
  window.state().channelSearch.set("alp");
  EXPECT_EQ(searchField().get_text(), "alp");
  // Read once more after the field has changed, since a field that reported its own update could
  // overwrite the state with an older or partial text.
  EXPECT_EQ(window.state().channelSearch.get(), "alp");
}

INSTANTIATE_TEST_SUITE_P(BothLists, MainWindowSearchFieldTest,
                         ::testing::Values(SearchFieldCase{"network", PlayerSidebarSection::network},
                                           SearchFieldCase{"localM3U", PlayerSidebarSection::localM3U}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The width a widget would like to have, measured with no limit on its height, which is what -1
// means.
int naturalWidth(const Gtk::Widget& widget) {
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  return natural;
}

// The width below which a widget cannot be laid out; a window has to be at least as wide as its
// content's minimum.
int minimumWidth(const Gtk::Widget& widget) {
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  return minimum;
}

// What a label may show of `full`: its start, cut at a character, at most a
// thousand characters of it and the few words around them.
void expectShownCut(const std::string& shown, const std::string& full, const char* what) {
  // The bound leaves 20 characters beyond the thousand for the words around the name. The lower
  // bound catches text that was cut down to almost nothing.
  EXPECT_LE(Text::characterCount(shown), 1020u) << what;
  EXPECT_GE(Text::characterCount(shown), 100u) << what;
  EXPECT_TRUE(Text::isValidUtf8(shown)) << what;
  // Only the first half is looked up in the full text, because the end may carry a mark for the
  // cut. The half is taken in bytes and may split a character, which does not matter to a byte
  // search.
  EXPECT_NE(full.find(shown.substr(0, shown.size() / 2)), std::string::npos) << what;
}

}  // namespace

// A list can carry a megabyte of name and of category: the rows, menus,
// tooltips, title and toast show the start of it, at a width of their own,
// and the entry keeps all of it.
TEST_F(MainWindowChannelListViewTest, AHugeNameAndCategoryShowCutAndLeaveTheWindowItsWidth) {
  // Each repeated piece is six bytes: "e", a two-byte combining accent, a two-byte "é" and a
  // space. A cut at a fixed byte could split one of them, which the UTF-8 check would show. The
  // length stops at the first whole piece at or past 1048576 bytes.
  std::string hugeName = "Huge";
  while (hugeName.size() < (1u << 20)) hugeName += "e\u0301\u00E9 ";
  const std::string hugeCategory(1u << 20, 'c');
  const PlaylistEntry huge{Uuid::random(), hugeName, *Url::parse("http://127.0.0.1:9/huge.m3u8"), std::nullopt,
                           hugeCategory, "DE"};
  window.state().toggleSidebarFromButton();
  ASSERT_TRUE(runMainLoopUntil([&] { return window.sidebar().get_width() > 0; }));
  // Taken before the huge entry arrives, as the width that the window must still have at the end.
  const int width = window.get_width();

  model.playlist.set(ImmutableList<PlaylistEntry>(std::vector<PlaylistEntry>{huge}));
  ASSERT_TRUE(runMainLoopUntil([&] { return rowShowing(panel().list(), hugeName) != nullptr; }));
  IPTVChannelRow* row = rowShowing(panel().list(), hugeName);
  // The lines are their own tooltips.
  expectShownCut(row->title(), hugeName, "name");
  // The country name stands in front of the category, so the expected text has to start with it
  // for the shown half to be found.
  expectShownCut(row->subtitle().value_or(""), "Germany  \u00B7  " + hugeCategory, "metadata");
  expectShownCut(row->action(), "Play " + hugeName, "play tooltip");
  EXPECT_LT(naturalWidth(*row), 500);

  panel().categoryMenu().popup();
  // Two items come before the list's single category, which is therefore at index 2.
  ASSERT_EQ(panel().categoryMenu().items().size(), 3u);
  expectShownCut(panel().categoryMenu().items()[2].title, hugeCategory, "menu item");
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().categoryMenu().shownItemButton(2) != nullptr; }));
  EXPECT_LT(naturalWidth(*panel().categoryMenu().shownItemButton(2)), 500);
  click(*panel().categoryMenu().shownItemButton(2));
  // The selection holds the whole category although the menu shows it cut; a cut value would not
  // equal the entry's group.
  EXPECT_EQ(window.state().selectedCategory.get(), std::optional<std::string>(hugeCategory));
  expectShownCut(panel().categoryMenu().label().get_text(), hugeCategory, "menu label");

  clickRow(*row);
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_title().raw().starts_with("Huge"); }));
  expectShownCut(window.titleSetter().titleLabel().get_text(), hugeName, "title");
  expectShownCut(window.get_title(), hugeName, "window title");
  click(row->saveButton());
  ASSERT_EQ(store.entries->size(), 1u);
  // The generated name ends in a space, which saving trims, so the comparison trims it as well.
  EXPECT_EQ(store.entries->front().name, Text::trimmedWhitespaceAndNewlines(hugeName)) << "the entry keeps it all";
  expectShownCut(window.toastLabel().get_text(), "Saved to Local M3U: " + hugeName, "toast");
  EXPECT_LT(naturalWidth(window.toastLabel()), 800);

  click(window.sidebar().sectionButton(PlayerSidebarSection::localM3U));
  LocalM3UListView& rows = window.sidebar().localM3UPanel().rows();
  ASSERT_TRUE(runMainLoopUntil([&] { return !rows.boundRows().empty(); }));
  // The store holds a single entry, so the first bound row is the one just saved.
  LocalM3UChannelRow* saved = rows.boundRows().begin()->first;
  expectShownCut(saved->title(), hugeName, "saved name");
  expectShownCut(saved->action(), "Play " + hugeName, "saved play tooltip");
  EXPECT_LT(naturalWidth(*saved), 500);
  const auto alert = LocalM3UTexts::deleteAlertTexts(store.entries->front());
  // The closing quote is left out because only the beginning of the title is compared.
  expectShownCut(alert.title, "Delete \"" + hugeName, "delete alert title");

  // Checked as well as the real width, because a minimum above it would be a demand on the window
  // even if it had not grown yet.
  EXPECT_LE(minimumWidth(window.content()), width) << "nothing asks the window to widen";
  EXPECT_EQ(window.get_width(), width);
}

// In the sidebar's own width the two filter menus share one row; their
// labels still read in full.
TEST_F(MainWindowChannelListViewTest, TheFilterMenusReadInFullAtTheSidebarsWidth) {
  // One channel is enough here: the panel with its filter menus appears only when there is a list.
  server.serve("/short.m3u", {.body = "#EXTM3U\n#EXTINF:-1 tvg-country=\"DE\" group-title=\"Kids\",One\n" +
                                          server.url("/one.m3u8").absoluteString() + "\n",
                              .contentType = "audio/x-mpegurl"});
  window.state().toggleSidebarFromButton();
  NetworkPanelView& network = window.sidebar().networkPanel();
  network.addressField().set_text(server.url("/short.m3u").absoluteString());
  network.addressField().activate();
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().list().positions().count() == 1; }, 30s));
  // The sidebar slides in, and its column has its final width only when the revealer has finished.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.sidebarRevealer().get_child_revealed(); }));
  // The condition is never true, so this simply runs the main loop for 300 ms and lets the layout
  // settle before widths are read.
  runMainLoopUntil([] { return false; }, 300ms);
  ASSERT_EQ(window.sidebarColumn().get_width(), MainWindow::sidebarWidth);

  for (auto* menu : {&panel().countryMenu(), &panel().categoryMenu()}) {
    const Gtk::Label& label = menu->label();
    SCOPED_TRACE(label.get_text().raw());
    EXPECT_GT(label.get_width(), 0);
    // The cast is needed because get_layout is not a const method. Pango reports a label as
    // ellipsized when it had to shorten the text to fit, which a check of get_text would miss, as
    // that returns the full text.
    EXPECT_FALSE(const_cast<Gtk::Label&>(label).get_layout()->is_ellipsized())
        << "the label is " << label.get_width() << " px wide";
  }
}
