#include <gtest/gtest.h>

#include <string>

#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/ScopedDefaultLocale.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "window/IPTVChannelRow.h"
#include "window/MainWindow.h"

using namespace std::chrono_literals;

namespace {

struct NoFaces final : FaceSource {
  void findFaces(Completion completion) override { completion(std::nullopt); }
};

constexpr std::size_t channelCount = 16196;

// A list the size of the large public lists, written as they are: every
// 40th channel a news channel, categories and countries repeating, one in
// nine channels without a country.
std::string generatedList(const TestHttpServer& server) {
  static const char* const groups[] = {"General", "Sport_HD", "Music", "Kids"};
  static const char* const countries[] = {"US", "DE", "FR", "TR", "BR", "IT", "ES", "GB", ""};
  std::string text = "#EXTM3U\n";
  for (std::size_t i = 0; i < channelCount; ++i) {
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

IPTVChannelRow* rowShowing(ChannelListView& view, const std::string& name) {
  for (const auto& [row, item] : view.boundRows())
    if (row->entry() && row->entry()->name == name) return row;
  return nullptr;
}

class MainWindowChannelListViewTest : public ::testing::Test {
protected:
  MainWindowChannelListViewTest() {
    window.set_application(application);
    window.set_default_size(900, 700);
    window.present();
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
  }
  ~MainWindowChannelListViewTest() override { window.destroy(); }

  ChannelListPanel& panel() { return window.sidebar().networkPanel().channelListPanel(); }

  // GTK first: the window below needs it.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  ScopedDefaultLocale locale{"en_US"};
  TestHttpServer server;
  TemporaryDirectory directory;
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  SoupHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  NoFaces faces;
  MpvVideoArea videoArea{player};
  UserDefaults defaults{directory.path() / "defaults.json"};
  LocalM3UStore store{defaults};
  // The window keeps the size the test gives it: the process's initial size
  // counts as given already.
  WindowSizePlanner::InitialSize initialSizeGiven = [] {
    WindowSizePlanner::InitialSize given;
    given.claim();
    return given;
  }();
  MainWindow window{{.model = model, .videoArea = videoArea, .faces = faces, .localM3UStore = store,
                     .initialSize = initialSizeGiven}};
};

}  // namespace

TEST_F(MainWindowChannelListViewTest, AListOpenedByItsAddressShowsFiltersPlaysAndSavesARow) {
  server.serve("/iptv.m3u", {.body = generatedList(server), .contentType = "audio/x-mpegurl"});
  window.state().toggleSidebarFromButton();
  EXPECT_FALSE(panel().get_visible()) << "no list, no panel";

  NetworkPanelView& network = window.sidebar().networkPanel();
  network.addressField().set_text(server.url("/iptv.m3u").absoluteString());
  network.addressField().activate();
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().list().positions().count() == channelCount; }, 30s));
  EXPECT_TRUE(panel().get_visible());
  EXPECT_EQ(panel().header().get_text(), "IPTV CHANNELS  \u00B7  16196 / 16196");
  ASSERT_TRUE(runMainLoopUntil([&] { return rowShowing(panel().list(), "Channel 0") != nullptr; }));
  EXPECT_TRUE(runMainLoopUntil([&] { return panel().list().get_height() > 300; }))
      << "the list takes the column's height below the fields";
  EXPECT_LT(panel().list().boundRows().size(), 1000u) << "rows only near the visible part";
  EXPECT_EQ(rowShowing(panel().list(), "Channel 0")->content().metadataLabel().get_text(),
            "United States  \u00B7  General");

  // Typed a character at a time, each keystroke narrows the list at once.
  std::size_t shown = channelCount;
  for (const std::string typed : {"n", "ne", "new", "news"}) {
    panel().searchField().set_text(typed);
    EXPECT_LE(panel().list().positions().count(), shown) << typed;
    shown = panel().list().positions().count();
  }
  EXPECT_EQ(window.state().channelSearch.get(), "news");
  EXPECT_EQ(shown, 405u);
  EXPECT_EQ(panel().header().get_text(), "IPTV CHANNELS  \u00B7  405 / 16196");

  // Germany, then Kids: the menus list the list's own countries and titles.
  panel().countryMenu().popup();
  std::size_t germany = 0;
  for (std::size_t i = 0; i < panel().countryMenu().items().size(); ++i)
    if (panel().countryMenu().items()[i].title == "Germany") germany = i;
  ASSERT_GT(germany, 0u);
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
    return !panel().list().isRebinding() && rowShowing(panel().list(), name) != nullptr;
  }));
  IPTVChannelRow* row = rowShowing(panel().list(), name);
  click(row->playButton());
  EXPECT_EQ(model.currentURL.get(), std::optional<Url>(result.shownEntry(0).url));
  EXPECT_TRUE(model.isLiveStream.get());
  ASSERT_TRUE(runMainLoopUntil([&] { return row->isCurrent(); }));
  EXPECT_EQ(row->content().nameLabel().get_text().raw(), name);

  click(row->saveButton());
  ASSERT_EQ(store.entries->size(), 1u);
  EXPECT_EQ(store.entries->front().name, name);
  EXPECT_TRUE(row->isSaved());
  EXPECT_EQ(row->saveTooltip(), "Saved to Local M3U (Click to re-save)");
  EXPECT_EQ(model.toastMessage.get(), std::optional<std::string>("Saved to Local M3U: " + name));

  // A section click clears the search and the filters, in the panel too.
  click(window.sidebar().sectionButton(PlayerSidebarSection::network));
  EXPECT_EQ(panel().searchField().get_text(), "");
  EXPECT_EQ(panel().countryMenu().label().get_text(), "Countries");
  EXPECT_EQ(panel().categoryMenu().label().get_text(), "Category");
  EXPECT_EQ(panel().header().get_text(), "IPTV CHANNELS  \u00B7  16196 / 16196");
}

// In the sidebar's own width the two filter menus share one row; their
// labels still read in full.
TEST_F(MainWindowChannelListViewTest, TheFilterMenusReadInFullAtTheSidebarsWidth) {
  server.serve("/short.m3u", {.body = "#EXTM3U\n#EXTINF:-1 tvg-country=\"DE\" group-title=\"Kids\",One\n" +
                                          server.url("/one.m3u8").absoluteString() + "\n",
                              .contentType = "audio/x-mpegurl"});
  window.state().toggleSidebarFromButton();
  NetworkPanelView& network = window.sidebar().networkPanel();
  network.addressField().set_text(server.url("/short.m3u").absoluteString());
  network.addressField().activate();
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().list().positions().count() == 1; }, 30s));
  ASSERT_TRUE(runMainLoopUntil([&] { return window.sidebarRevealer().get_child_revealed(); }));
  runMainLoopUntil([] { return false; }, 300ms);
  ASSERT_EQ(window.sidebarColumn().get_width(), MainWindow::sidebarWidth);

  for (auto* menu : {&panel().countryMenu(), &panel().categoryMenu()}) {
    const Gtk::Label& label = menu->label();
    SCOPED_TRACE(label.get_text().raw());
    EXPECT_GT(label.get_width(), 0);
    EXPECT_FALSE(const_cast<Gtk::Label&>(label).get_layout()->is_ellipsized())
        << "the label is " << label.get_width() << " px wide";
  }
}
