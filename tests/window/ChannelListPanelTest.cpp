/*
 * Drives the channel list panel, one recycled row and a filter menu button as real GTK widgets in
 * presented windows. TestPort plays the window's part: the panel takes its filter from it, clicks
 * on play and save come back as recorded names, and emitting rowStatesChanged makes bound rows
 * take up new playing and saved states. Lists enter through showList, which returns after indexing
 * has ended, so a test can read counts and header straight away. Rows and menu items that GTK
 * makes later are awaited with runMainLoopUntil before a test touches them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/window.h>

#include "platform/GObjectPtr.h"
#include "playback/PlaylistParser.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/ScopedDefaultLocale.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LongListRowInput.h"
#include "window/channels/ChannelListPanel.h"
#include "window/channels/IPTVChannelRow.h"

namespace {

// The window's side of the list, kept plain: what plays, what is saved, and
// what the rows asked for.
class TestPort final : public ChannelListPort {
public:
  ChannelListFilter& channelFilter() override { return filter; }
  // With nothing playing, no channel is current.
  bool isCurrent(const Url& url) const override { return current && *current == url; }
  bool isSaved(const Url& url) const override { return savedAddresses.count(url.absoluteString()) > 0; }
  sigc::signal<void()>& signalRowStatesChanged() override { return rowStatesChanged; }
  void play(const PlaylistEntry& entry) override { played.push_back(entry.name); }
  void save(const PlaylistEntry& entry) override { saved.push_back(entry.name); }

  // Public so that tests can read the filter's result and set its search text or selections
  // without going through a widget.
  ChannelListFilter filter;
  std::optional<Url> current;
  std::set<std::string> savedAddresses;
  sigc::signal<void()> rowStatesChanged;
  std::vector<std::string> played;
  std::vector<std::string> saved;
};

// An M3U list as remote lists are written: every 40th channel is a news
// channel, categories and countries repeat.
std::string generatedList(std::size_t count) {
  static const char* const groups[] = {"General", "Sport_HD", "Music", "Kids"};
  static const char* const countries[] = {"US", "DE", "FR", "TR", "BR"};
  std::string text = "#EXTM3U\n";
  for (std::size_t i = 0; i < count; ++i) {
    // Matches at 7, 47, 87 and so on. In a list of 16196 that is one in each of 404 full rounds of
    // 40, plus one among the last 36 entries: 405 in all.
    const std::string name = (i % 40 == 7 ? "World News " : "Channel ") + std::to_string(i);
    // Country and group cycle with different lengths, 5 and 4, so they combine freely. Channel 7
    // gets countries[2], "FR", and groups[3], "Kids".
    text += "#EXTINF:-1 tvg-country=\"" + std::string(countries[i % 5]) + "\" group-title=\"" + groups[i % 4] +
            "\"," + name + "\nhttp://127.0.0.1:9/live/" + std::to_string(i) + ".m3u8\n";
  }
  return text;
}

ImmutableList<PlaylistEntry> parsedList(std::size_t count) {
  return ImmutableList<PlaylistEntry>(
      PlaylistParser::parse(generatedList(count), *Url::parse("http://127.0.0.1:9/list.m3u")));
}

// As a click does: the button's "clicked" signal.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
void click(SymbolButton& button) { clickSymbolButton(button); }

// The widgets under `root`, itself included, and how many of them are popovers.
struct WidgetCount {
  std::size_t widgets = 0;
  std::size_t popovers = 0;
};
// Counts depth first. Each call starts at 1 for its own root and adds the totals of its children,
// so a row holding one button counts as 2.
WidgetCount countWidgets(GtkWidget* root) {
  WidgetCount count{1, GTK_IS_POPOVER(root) ? 1u : 0u};
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    const WidgetCount below = countWidgets(child);
    count.widgets += below.widgets;
    count.popovers += below.popovers;
  }
  return count;
}

// Searches only the rows bound at the moment. Null means that no row shows the name yet, not that
// the list lacks it, which is why callers poll this in the main loop. A row without an entry is
// skipped before its name is read.
IPTVChannelRow* rowShowing(ChannelListView& view, const std::string& name) {
  for (const auto& [row, item] : view.boundRows())
    if (row->entry() && row->entry()->name == name) return row;
  return nullptr;
}

class ChannelListPanelTest : public ::testing::Test {
protected:
  // Hands the list to the filter and runs the main loop until indexing is over. Without the wait,
  // the header and counts could still describe the previous list.
  void showList(ImmutableList<PlaylistEntry> list) {
    port.filter.setList(std::move(list));
    ASSERT_TRUE(runMainLoopUntil([&] { return !port.filter.isIndexing(); }));
  }

  // GTK first: the window below needs it.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  ScopedDefaultLocale locale{"en_US"};
  // Declared before the window because members are destroyed in reverse order: the window goes
  // first and takes the panel with it, while the port and loader that the panel was given still
  // exist.
  TestPort port;
  LogoLoader loader;
  // Filled by the tests that need a panel and null in the others. It is a managed widget, so the
  // window owns it after set_child and nothing here deletes it.
  ChannelListPanel* panel = nullptr;
  Gtk::Window window;
};

}  // namespace

TEST_F(ChannelListPanelTest, ALargeListShowsFiltersAndPlaysARow) {
  panel = Gtk::make_managed<ChannelListPanel>(port, loader);
  window.set_child(*panel);
  window.set_default_size(360, 700);
  // The panel hides itself while its list is empty, so it appears with the first list and goes
  // again with the last one.
  EXPECT_FALSE(panel->get_visible());
  window.present();

  showList(parsedList(16196));
  EXPECT_TRUE(panel->get_visible());
  EXPECT_EQ(panel->list().positions().count(), 16196u);
  EXPECT_EQ(panel->header().get_text(), "IPTV CHANNELS  \u00B7  16196 / 16196");
  ASSERT_TRUE(runMainLoopUntil([&] { return rowShowing(panel->list(), "Channel 0") != nullptr; }));
  // Rows are made near the visible part only (GTK keeps a couple of hundred),
  // each one widget with its save button as its only child, none with a
  // menu of its own: GTK lays out and draws a few widgets per row.
  EXPECT_LT(panel->list().boundRows().size(), 1000u);
  const WidgetCount rows = countWidgets(GTK_WIDGET(panel->list().gobj()));
  // The limit grows with the rows that are bound, not with the 16196 entries: 200 bound rows would
  // allow 816 widgets. The 16 leave room for the list's own parts.
  EXPECT_LE(rows.widgets, 4 * panel->list().boundRows().size() + 16);
  EXPECT_EQ(rows.popovers, 0u);

  int changes = 0;
  // Connected after the first list has settled, so the counter sees only what the search does. A
  // single signal means that the result is swapped as a whole instead of entry by entry.
  const ScopedConnection counted = panel->list().positions().model()->signal_items_changed().connect(
      [&](guint, guint, guint) { ++changes; });
  // Spaces, line break and capitals around the word must not matter: the text still finds "World
  // News". No main loop runs before the next checks, so filtering has to be done when set_text
  // returns.
  panel->searchField().set_text("  NEWS\n");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(panel->list().positions().count(), 405u);
  EXPECT_EQ(panel->header().get_text(), "IPTV CHANNELS  \u00B7  405 / 16196");

  // Every bound row shows the entry at its position at once.
  for (const auto& [bound, item] : panel->list().boundRows()) {
    ASSERT_NE(bound->entry(), nullptr);
    // The item's position is looked up in the filter's current result, which catches a row that
    // kept its entry from before the search.
    EXPECT_EQ(bound->entry()->id, port.filter.result->shownEntry(item->get_position()).id);
    EXPECT_EQ(bound->title(), bound->entry()->name);
  }
  // Entry 7 is the first match, so its row is at the top, but GTK may need a turn of the main loop
  // to bind one to it.
  ASSERT_TRUE(runMainLoopUntil([&] { return rowShowing(panel->list(), "World News 7") != nullptr; }));
  IPTVChannelRow* row = rowShowing(panel->list(), "World News 7");
  EXPECT_EQ(row->subtitle(), std::optional<std::string>("France  \u00B7  Kids"));
  EXPECT_EQ(row->action(), "Play World News 7");
  clickRow(*row);
  EXPECT_EQ(port.played, (std::vector<std::string>{"World News 7"}));

  // The model marks the channel as playing and saved; bound rows follow.
  port.current = row->entry()->url;
  port.savedAddresses.insert(row->entry()->url.absoluteString());
  // Changing the port's fields alone tells the rows nothing; this signal makes the bound ones ask
  // again.
  port.rowStatesChanged.emit();
  EXPECT_TRUE(row->has_css_class("current"));
  EXPECT_TRUE(row->isCurrent());
  EXPECT_EQ(row->saveTooltip(), "Saved to Local M3U (Click to re-save)");
  // A saved channel can be saved again. The port only notes the name and leaves savedAddresses as
  // it is, so the saved state changes only where the test changes it.
  click(row->saveButton());
  // The list's one context menu, on the row it opens on.
  EXPECT_EQ(panel->list().contextMenu(), nullptr) << "made on first use";
  secondaryClickRow(*row);
  PlainPopoverMenu* menu = panel->list().contextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(countWidgets(GTK_WIDGET(panel->list().gobj())).popovers, 1u) << "one for the whole list";
  EXPECT_EQ(menu->itemText(ChannelListView::menuSaveItem), "Saved to Local M3U");
  EXPECT_EQ(menu->itemIcon(ChannelListView::menuSaveItem), "object-select-symbolic");
  port.savedAddresses.clear();
  // The menu is still open here, so its item has to change in place and not just at the next
  // opening.
  port.rowStatesChanged.emit();
  EXPECT_EQ(menu->itemText(ChannelListView::menuSaveItem), "Save to Local M3U") << "the menu follows the model";
  // The second play of the test; the first came from clicking the row. The saved list below still
  // holds one name, so opening the menu and choosing Play saved nothing.
  click(menu->itemButton(ChannelListView::menuPlayItem));
  EXPECT_EQ(port.saved, (std::vector<std::string>{"World News 7"}));
  EXPECT_EQ(port.played.size(), 2u);

  // Emptied, the list leaves no panel.
  showList({});
  EXPECT_FALSE(panel->get_visible());
}

TEST_F(ChannelListPanelTest, MenusFilterAndKeepASelectionTheNewListLacks) {
  panel = Gtk::make_managed<ChannelListPanel>(port, loader);
  window.set_child(*panel);
  window.present();
  showList(parsedList(20));
  EXPECT_EQ(panel->countryMenu().label().get_text(), "Countries");
  EXPECT_EQ(panel->categoryMenu().label().get_text(), "Category");

  // "Category", a divider, then one item per title; the underscore is plain text.
  panel->categoryMenu().popup();
  // Titles are sorted: 0 is "Category", 1 the divider, then General, Kids, Music and, at 5,
  // Sport_HD.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel->categoryMenu().shownItemButton(5) != nullptr; }));
  ASSERT_EQ(panel->categoryMenu().items().size(), 6u);
  EXPECT_EQ(panel->categoryMenu().items()[5].title, "Sport_HD");
  // The divider takes up an index in items() but has no button to click.
  EXPECT_EQ(panel->categoryMenu().shownItemButton(1), nullptr);
  click(*panel->categoryMenu().shownItemButton(5));
  EXPECT_EQ(port.filter.selectedCategory.get(), "Sport_HD");
  EXPECT_EQ(panel->categoryMenu().label().get_text(), "Sport_HD");
  // With underline parsing on, GTK would take the underscore for a mnemonic mark and not draw it.
  EXPECT_FALSE(panel->categoryMenu().label().get_use_underline());
  // Entries 1, 5, 9, 13 and 17 carry this group, 5 of the 20.
  EXPECT_EQ(panel->header().get_text(), "IPTV CHANNELS  \u00B7  5 / 20");

  // Brazil, France, Germany, Turkey, United States, after "Countries" and the divider.
  panel->countryMenu().popup();
  // The order follows the names, not the codes. By code, DE would come second and index 4 would be
  // FR.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel->countryMenu().shownItemButton(4) != nullptr; }));
  click(*panel->countryMenu().shownItemButton(4));
  EXPECT_EQ(port.filter.selectedCountryCode.get(), "DE");
  EXPECT_EQ(panel->countryMenu().label().get_text(), "Germany");

  // The only entry is Italian and has no category, so it meets neither selection. Both selections
  // stay in force all the same, giving 0 / 1 until they are cleared.
  showList(ImmutableList<PlaylistEntry>(
      PlaylistParser::parse("#EXTINF:-1 tvg-country=\"IT\",Uno\nhttp://127.0.0.1:9/a.m3u8\n",
                            *Url::parse("http://127.0.0.1:9/list.m3u"))));
  EXPECT_EQ(panel->countryMenu().label().get_text(), "Germany");
  EXPECT_EQ(panel->header().get_text(), "IPTV CHANNELS  \u00B7  0 / 1");
  for (ChannelFilterMenuButton* menu : {&panel->countryMenu(), &panel->categoryMenu()}) {
    menu->popup();
    ASSERT_TRUE(runMainLoopUntil([&] { return menu->shownItemButton(0) != nullptr; }));
    // Item 0 of either menu shows all and clears that menu's selection. The entry comes back only
    // after both are cleared.
    click(*menu->shownItemButton(0));
  }
  EXPECT_EQ(panel->countryMenu().label().get_text(), "Countries");
  EXPECT_EQ(panel->header().get_text(), "IPTV CHANNELS  \u00B7  1 / 1");

  // A reset from elsewhere reaches the field.
  port.filter.searchText.set("uno");
  EXPECT_EQ(panel->searchField().get_text(), "uno");
}

TEST_F(ChannelListPanelTest, ARecycledRowShowsOnlyItsNewEntry) {
  TemporaryDirectory directory;
  // gdk_pixbuf_new returns a reference owned by the caller, and adopt takes it over without adding
  // another.
  const auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 60, 44));
  gdk_pixbuf_fill(pixbuf.get(), 0xcc3333ff);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf.get(), (directory / "logo.png").c_str(), "png", nullptr, nullptr));
  const Url logo = *Url::fromFilePath((directory / "logo.png").string());

  // Logo loads finish only when the test says so.
  ManualScheduler scheduler;
  // The row gets this loader instead of the fixture's, so that its loads wait in the scheduler
  // above. Both are declared before the row's window and therefore outlive the row.
  LogoLoader manualLoader({.scheduler = scheduler});
  Gtk::Window rowWindow;
  auto& row = *Gtk::make_managed<IPTVChannelRow>(manualLoader);
  rowWindow.set_child(row);
  rowWindow.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_mapped(); }));
  // The name looks like markup and has an underscore, so any parsing of either would alter the
  // title.
  const PlaylistEntry first{Uuid::random(), "<b>Sport_HD</b>", *Url::parse("http://127.0.0.1:9/1.m3u8"), logo,
                            "Sport_HD", "DE"};
  const PlaylistEntry second{Uuid::random(), "Second", *Url::parse("http://127.0.0.1:9/2.m3u8"), std::nullopt,
                             std::nullopt, std::nullopt};
  // Both actions of the first binding raise this one counter. It must stay at 0, because the
  // clicks come only after the row is bound to the second entry.
  int firstActions = 0;
  // After the entry come the country name, whether it is playing, whether it is saved, and the
  // play and save actions.
  row.bind({first, "Germany", true, true, [&] { ++firstActions; }, [&] { ++firstActions; }});
  EXPECT_EQ(row.title(), "<b>Sport_HD</b>");
  EXPECT_EQ(pango_layout_get_attributes(row.titleLayout()), nullptr) << "plain text, never markup";
  EXPECT_EQ(row.subtitle(), std::optional<std::string>("Germany  \u00B7  Sport_HD"));
  EXPECT_TRUE(row.has_css_class("current"));
  // The tile is 30 × 22 whatever the row's height and the image's shape.
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_height() > 0; }));
  EXPECT_EQ(row.logoArea().get_width(), 30);
  EXPECT_EQ(row.logoArea().get_height(), 22);

  std::vector<std::string> actions;
  // Bound again before the scheduler has run, so the first entry's logo is still outstanding. When
  // runPending lets it finish, it must not appear on a row that now shows the second entry, which
  // has no logo.
  row.bind({second, "Other", false, false, [&] { actions.push_back("play"); }, [&] { actions.push_back("save"); }});
  scheduler.runPending();
  EXPECT_FALSE(row.showsLogo());
  EXPECT_FALSE(row.has_css_class("current"));
  EXPECT_FALSE(row.isCurrent());
  EXPECT_FALSE(row.saveButton().has_css_class("saved"));
  EXPECT_EQ(row.saveButton().get_first_child(), nullptr) << "the save button is one widget";
  EXPECT_EQ(row.title(), "Second");
  EXPECT_EQ(row.subtitle(), std::optional<std::string>("Other"));
  EXPECT_EQ(row.action(), "Play Second");
  EXPECT_EQ(row.saveTooltip(), "Save to Local M3U");
  clickRow(row);
  click(row.saveButton());
  EXPECT_EQ(actions, (std::vector<std::string>{"play", "save"}));
  EXPECT_EQ(firstActions, 0);

  // Bound again to the first entry, its logo arrives (remembered or loaded).
  row.bind({first, "Germany", false, false, {}, {}});
  scheduler.runPending();
  EXPECT_TRUE(row.showsLogo());
  row.unbind();
  EXPECT_FALSE(row.showsLogo());
  // Clicking an unbound row must do nothing. The two recorded actions are those made under the
  // second entry.
  clickRow(row);
  click(row.saveButton());
  EXPECT_EQ(actions.size(), 2u);
}

TEST_F(ChannelListPanelTest, AMenuOfManyCategoriesMakesWidgetsOnlyForThoseInSight) {
  std::vector<std::string> titles;
  // Starting at 100000 gives each number six digits, so text order and number order agree and the
  // first title is Category_100000.
  for (int i = 0; i < 20000; ++i) titles.push_back("Category_" + std::to_string(100000 + i));
  const ImmutableList<std::string> categories(std::move(titles));
  std::optional<std::string> chosen;
  auto* menu = Gtk::make_managed<ChannelFilterMenuButton>(
      ChannelListTexts::FilterMenuSymbol::grid,
      [&] { return ChannelListTexts::categoryMenuItems(categories, std::nullopt); },
      [&](const std::optional<std::string>& selection) { chosen = selection; });
  window.set_child(*menu);
  window.present();
  menu->popup();
  ASSERT_TRUE(runMainLoopUntil([&] { return menu->shownItemButton(2) != nullptr; }));
  EXPECT_EQ(menu->items().size(), 20002u);
  // The item exists in items(), but it lies far below the visible part, so no button has been made
  // for it.
  EXPECT_EQ(menu->shownItemButton(19000), nullptr);
  click(*menu->shownItemButton(2));
  EXPECT_EQ(chosen, "Category_100000");
}
