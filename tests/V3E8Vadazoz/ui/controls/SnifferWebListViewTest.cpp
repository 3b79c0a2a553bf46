/*
 * Checks the saved-website list: its segments, search, clearing, save box and files, and then the
 * single row that draws an entry. The fixture's open() builds a view over a store and records what
 * its two callbacks receive, so choosing a site leaves an address in a vector instead of loading a
 * page. Tests change the store or press the view's widgets and compare what shownWebsites() then
 * lists. Import and export go through SnifferWebListFiles, which belongs to the fixture and not to
 * the view, so its work can end after the view is gone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "FinderModels.h"
#include "V3E8Vadazoz/ui/SnifferBrowserControls.h"
#include "V3E8Vadazoz/ui/SnifferWebListRow.h"
#include "V3E8Vadazoz/ui/SnifferWebListView.h"
#include "WidgetInput.h"
#include "platform/GLibPtr.h"
#include "support/MainLoop.h"
#include "support/gtk/LongListRowInput.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

using Segment = SnifferWebListView::Segment;
using Texts = std::vector<std::string>;

// What the widget's clipboard holds as text.
std::string clipboardText(Gtk::Widget& widget) {
  // Lives on this function's stack while the clipboard answers later, so the function must not
  // return before done is set.
  struct Read {
    bool done = false;
    std::string text;
  } read;
  GdkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(widget.gobj()));
  gdk_clipboard_read_text_async(
      clipboard, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Read*>(data);
        // The text is null when the clipboard holds none or the read fails. GCharPtr frees it
        // otherwise, as the caller owns what the finish call returns.
        if (const GCharPtr text{gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr)}) {
          answer->text = text.get();
        }
        // Set in the failing case too; otherwise the wait below would go on for an answer that had
        // already come.
        answer->done = true;
      },
      &read);
  runMainLoopUntil([&] { return read.done; });
  return read.text;
}

// The files object is handed the store, the panels, the alert and the window, so it is declared
// after them. The view comes after the window and is therefore destroyed before it.
class SnifferWebListViewTest : public ::testing::Test {
protected:
  SnifferWebListViewTest() { alert.setModalGuard(&guard); }
  ~SnifferWebListViewTest() override {
    // The alert is closed and the view taken out while the window is still alive, and the loop is
    // drained last, when both have queued their work.
    alert.dismiss();
    window.unset_child();
    drainMainLoop();
  }

  // The view as an opening of the popover makes it, for the tab's address.
  SnifferWebListView& open(const std::string& address = "", const std::string& title = "") {
    return open(models.websites, files, address, title);
  }
  // For a test that brings its own store. That store has to outlive the view, which stays in the
  // fixture until it is replaced or reset.
  SnifferWebListView& open(SnifferSavedWebsiteStore& store, SnifferWebListFiles& storeFiles,
                           const std::string& address = "", const std::string& title = "") {
    // The new view is built before the assignment destroys the old one, so for a moment two views
    // watch the same store.
    view = std::make_unique<SnifferWebListView>(
        address, title, store, storeFiles, [this](const Url& url) { selected.push_back(url.absoluteString()); },
        [this](const Url& url) { openedInNewTab.push_back(url.absoluteString()); });
    window.set_child(*view);
    return *view;
  }
  Texts shown() const {
    Texts addresses;
    for (const auto& site : view->shownWebsites()) addresses.push_back(site.urlString);
    return addresses;
  }
  // Goes through the button, so the view learns of the change as it does from a click.
  void pick(Segment segment) { view->segmentButton(segment).set_active(true); }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  FinderModels models;
  ModalGuard guard;
  Alert alert;
  Gtk::Window window;
  SnifferWebListFiles files{models.websites, models.openPanel, models.savePanel, alert, window};
  std::unique_ptr<SnifferWebListView> view;
  Texts selected;
  Texts openedInNewTab;
};

TEST_F(SnifferWebListViewTest, EmptyStatesCountsAndTheClearControlFollowTheSegmentAndTheStore) {
  open();
  int width = 0;
  int height = 0;
  view->get_size_request(width, height);
  EXPECT_EQ(width, 440);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(view->segment(), Segment::all);
  EXPECT_EQ(view->emptyTitleLabel().get_text(), "No websites found");
  EXPECT_EQ(view->countLabel().get_text(), "0 sites");
  // With an empty store there is nothing to export or clear, but importing must stay possible, as
  // it is a way to fill the list.
  EXPECT_FALSE(view->exportButton().get_sensitive());
  EXPECT_TRUE(view->importButton().get_sensitive());
  EXPECT_FALSE(view->clearControl().get_visible());

  // Two visits and no favourite: "Saved" stays empty while "History" and "All" hold two entries.
  models.websites.recordVisit("https://one.example", std::string("One"));
  models.websites.recordVisit("https://two.example", std::nullopt);
  struct Case {
    Segment segment;
    const char* search;
    const char* count;
    const char* emptyTitle;
    const char* emptyDetail;
  };
  const char* starDetail = "Enter a website URL above and click the Star button to save sites for quick access.";
  // A null title stands for "the list shows". "one" finds one.example alone, hence the singular "1
  // site". Three spaces filter nothing and leave 2 sites, yet the field is not empty, so its clear
  // button shows.
  for (const Case& c :
       {Case{Segment::saved, "", "0 sites", "No saved websites yet", starDetail},
        Case{Segment::history, "one", "1 site", nullptr, nullptr}, Case{Segment::history, "   ", "2 sites", nullptr, nullptr},
        Case{Segment::history, "nothing", "0 sites", "No browsing history yet",
             "Websites you visit in the sniffer will appear here automatically."},
        Case{Segment::all, "nothing", "0 sites", "No websites found", starDetail}}) {
    SCOPED_TRACE(std::string(SnifferWebListFilter::rawValue(c.segment)) + " " + c.search);
    pick(c.segment);
    type(view->searchField(), c.search);
    EXPECT_EQ(view->countLabel().get_text(), c.count);
    EXPECT_EQ(view->searchClearButton().get_visible(), *c.search != '\0');
    // The content is a stack with two pages, so its page name tells whether the list or the empty
    // notice is on screen.
    EXPECT_EQ(view->content().get_visible_child_name(), c.emptyTitle ? "empty" : "list");
    if (c.emptyTitle) {
      EXPECT_EQ(view->emptyTitleLabel().get_text(), c.emptyTitle);
      EXPECT_EQ(view->emptyDetailLabel().get_text(), c.emptyDetail);
    }
    EXPECT_TRUE(view->clearControl().get_visible()) << "offered while the store holds entries";
    EXPECT_TRUE(view->exportButton().get_sensitive());
  }
  click(view->searchClearButton());
  EXPECT_EQ(view->searchField().get_text(), "");
}

TEST_F(SnifferWebListViewTest, ClearAsksInTheFooterAndActsForTheSegmentSelectedAtTheClick) {
  // One entry of each kind, so that a clear that takes too much or too little shows in what is
  // left.
  models.websites.recordVisit("https://history.example", std::nullopt);
  models.websites.save("https://saved.example", std::nullopt, true);
  open();
  EXPECT_EQ(view->clearButton().get_label(), "Clear All");
  click(view->clearButton());
  EXPECT_EQ(view->clearControl().get_visible_child_name(), "confirm");
  EXPECT_EQ(view->clearQuestionLabel().get_text(), "Clear all?");
  pick(Segment::history);
  EXPECT_EQ(view->clearControl().get_visible_child_name(), "confirm") << "the question survives the change";
  // The open question is worded anew for the segment now selected. This matters because the
  // confirmation acts on that segment and not on the one where "Clear All" was pressed.
  EXPECT_EQ(view->clearQuestionLabel().get_text(), "Clear history?");
  click(view->confirmClearButton());
  EXPECT_EQ(view->clearControl().get_visible_child_name(), "button");
  EXPECT_EQ(view->clearButton().get_label(), "Clear History");
  pick(Segment::all);
  // Clearing the history took the visited site and left the favourite.
  EXPECT_EQ(shown(), Texts{"https://saved.example"});

  // On "Saved", "Clear All" takes the history too; "Cancel" keeps all.
  models.websites.recordVisit("https://history.example", std::nullopt);
  pick(Segment::saved);
  click(view->clearButton());
  click(view->cancelClearButton());
  // Cancelling leaves both entries, so the confirmed clear that follows takes the store from 2 to
  // 0 and hides the control with it.
  EXPECT_EQ(models.websites.websites->size(), 2u);
  click(view->clearButton());
  click(view->confirmClearButton());
  EXPECT_TRUE(models.websites.websites->empty());
  EXPECT_FALSE(view->clearControl().get_visible());
}

TEST_F(SnifferWebListViewTest, RowsOpenOnlyAddressesThatParseAndTheirButtonsAlwaysWork) {
  // A stored list read as it stands, with one address that does not parse.
  std::ifstream file(VELMORA_SOURCE_DIR "/tests/V3E8Vadazoz/ui/controls/fixtures/odd-web-list.json");
  const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Put into the defaults before the store is built, because the store has to find the list there
  // when it starts.
  models.defaults.setData(SnifferSavedWebsiteStore::defaultsKey, UserDefaults::Bytes(json.begin(), json.end()));
  SnifferSavedWebsiteStore stored(models.defaults, models.writes, models.scheduler);
  SnifferWebListFiles storedFiles(stored, models.openPanel, models.savePanel, alert, window);
  open(stored, storedFiles);
  // Stops the test if the fixture file was not read. It also shows that an address that does not
  // parse is kept in the list and not dropped on loading.
  ASSERT_EQ(shown(), (Texts{"https://good.example/page", "http://[bad"}));
  view->select(view->shownWebsites()[1]);
  view->openInNewTab(view->shownWebsites()[1]);
  EXPECT_TRUE(selected.empty());
  EXPECT_TRUE(openedInNewTab.empty());
  view->select(view->shownWebsites()[0]);
  view->openInNewTab(view->shownWebsites()[0]);
  EXPECT_EQ(selected, Texts{"https://good.example/page"});
  EXPECT_EQ(openedInNewTab, Texts{"https://good.example/page"});
  // Copying needs no parsed address, so it works where opening does not.
  view->copyAddress(view->shownWebsites()[1]);
  EXPECT_EQ(clipboardText(*view), "http://[bad") << "copied as it is stored";

  // Starring on "History" moves the entry to "Saved"; its place in "All" stays.
  pick(Segment::history);
  // Neither entry is a favourite at first, so "History" lists both and index 1 is the bad one. The
  // star takes it out of this segment at once.
  view->toggleFavorite(view->shownWebsites()[1]);
  EXPECT_EQ(shown(), Texts{"https://good.example/page"});
  pick(Segment::all);
  EXPECT_EQ(shown(), (Texts{"https://good.example/page", "http://[bad"}));
  // The view has to give the new state: a copy of the entry taken before the star would still say
  // false.
  EXPECT_TRUE(view->shownWebsites()[1].isFavorite);
  view->remove(view->shownWebsites()[1]);
  EXPECT_EQ(shown(), Texts{"https://good.example/page"});
  // The store and its files are locals and end with this body, before the fixture's view would.
  // The view is taken out and destroyed first, so that it does not outlive the store it shows.
  window.unset_child();
  view.reset();
}

TEST_F(SnifferWebListViewTest, SaveBoxOffersTheTabsAddressUntilItIsAFavorite) {
  models.websites.save("https://fav.example", std::nullopt, true);
  struct Case {
    const char* address;
    bool offered;
  };
  for (const Case& c : {Case{"", false}, Case{"ftp://files.example", false}, Case{"WWW.fav.example/", false},
                        Case{"new.example", true}}) {
    SCOPED_TRACE(c.address);
    open(c.address);
    EXPECT_EQ(view->saveBox().get_visible(), c.offered);
  }
  EXPECT_EQ(view->saveBoxTitle().get_text(), "new.example") << "the address without a title";
  open(" new.example", "<b>New</b>");
  EXPECT_EQ(view->saveBoxTitle().get_text(), "<b>New</b>");
  EXPECT_FALSE(view->saveBoxTitle().get_use_markup());
  click(view->saveSiteButton());
  // The address is a favourite from this click on, so the box has nothing left to offer and hides
  // without a new opening.
  EXPECT_FALSE(view->saveBox().get_visible());
  EXPECT_EQ(shown().front(), "https://new.example");
  EXPECT_TRUE(view->shownWebsites().front().isFavorite);
  EXPECT_EQ(view->shownWebsites().front().title, "<b>New</b>");
}

TEST_F(SnifferWebListViewTest, ImportAndExportUseTheirPanelsAndAFailedExportSaysWhy) {
  window.present();
  open();
  click(view->importButton());
  ASSERT_EQ(models.openPanel.shown.size(), 1u);
  EXPECT_EQ(models.openPanel.shown[0].title, "Import Web List");
  EXPECT_EQ(models.openPanel.shown[0].acceptLabel, std::optional<std::string>("Import"));
  EXPECT_EQ(models.openPanel.shown[0].fileExtensions, Texts{"json"});
  EXPECT_FALSE(models.openPanel.shown[0].chooseFolder);

  // Saved while the view is open, because the export button does nothing with an empty store.
  models.websites.save("https://saved.example", std::nullopt, true);
  // The folder does not exist, so writing there has to fail, which is the case under test.
  models.savePanel.answer = models.directory / "missing-folder" / "NUVWebList.json";
  click(view->exportButton());
  ASSERT_EQ(models.savePanel.shown.size(), 1u);
  EXPECT_EQ(models.savePanel.shown[0].title, "Export Web List");
  EXPECT_EQ(models.savePanel.shown[0].acceptLabel, "Export");
  EXPECT_EQ(models.savePanel.shown[0].proposedName, "NUVWebList.json");
  EXPECT_EQ(models.savePanel.shown[0].fileExtensions, Texts{"json"});
  // The export must not depend on the view from here on; its failure still has to reach the user
  // through the fixture's alert.
  view.reset();  // the popover closes while a panel shows
  models.scheduler.runPending();
  // The result may need the scheduler and the main loop in turn, so each round runs the pending
  // tasks before it looks for the alert.
  ASSERT_TRUE(runMainLoopUntil([&] {
    models.scheduler.runPending();
    return alert.shown() != nullptr;
  }));
  EXPECT_EQ(alert.shown()->property_text().get_value(), "Export Failed");
  // Checked for some text and not for exact words, as the reason for the failure can differ from
  // system to system.
  EXPECT_FALSE(alert.shown()->property_secondary_text().get_value().empty());
  EXPECT_TRUE(guard.isRaised());
}

TEST(SnifferWebListRowTest, ShowsTheEntryAsPlainTextWithVisitsFromTwoOn) {
  const auto application = gtkTestApplication();
  Texts actions;
  // Five callbacks in the order select, new tab, star, copy, remove. Each leaves its name in one
  // vector, which so tells what ran, how often and in which order.
  SnifferWebListRow row({[&](const SnifferSavedWebsite&) { actions.push_back("select"); },
                         [&](const SnifferSavedWebsite&) { actions.push_back("new tab"); },
                         [&](const SnifferSavedWebsite& site) { actions.push_back("star " + site.urlString); },
                         [&](const SnifferSavedWebsite&) { actions.push_back("copy"); },
                         [&](const SnifferSavedWebsite&) { actions.push_back("remove"); }});
  Gtk::Window window;
  window.set_default_size(440, 60);
  window.set_child(row);
  window.present();
  // Layouts and clicks need a row that is on screen and has its size, and GTK gives it that only
  // while the main loop runs.
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_mapped() && row.get_width() > 0; }));
  SnifferSavedWebsite site;
  site.title = "<i>Site</i>";
  site.urlString = "https://site.example";
  site.visitCount = 1;
  row.show(site, "5 min. ago");
  // The texts are read from the row's Pango layouts. The tags must still be there, and the missing
  // attributes show that no markup was turned into formatting.
  EXPECT_STREQ(pango_layout_get_text(row.titleLayout()), "<i>Site</i>") << "never markup";
  EXPECT_EQ(pango_layout_get_attributes(row.titleLayout()), nullptr);
  ASSERT_NE(row.subtitleLayout(), nullptr);
  EXPECT_STREQ(pango_layout_get_text(row.subtitleLayout()), "https://site.example");
  ASSERT_NE(row.detailLayout(), nullptr);
  EXPECT_STREQ(pango_layout_get_text(row.detailLayout()), "5 min. ago") << "no visits below two";
  EXPECT_EQ(row.symbol(), "velmora-globe-symbolic");
  EXPECT_FALSE(row.isAccented());
  EXPECT_EQ(row.starTooltip().text(), "Save as favorite");
  // The address is drawn in monospace; the title is not.
  ASSERT_TRUE(runMainLoopUntil([&] { return pango_layout_get_font_description(row.subtitleLayout()) != nullptr; }));
  // Pango gives a null description for a layout that has no font set, so the wait above has to
  // come before the family is read.
  EXPECT_STREQ(pango_font_description_get_family(pango_layout_get_font_description(row.subtitleLayout())),
               "monospace");
  EXPECT_STRNE(pango_font_description_get_family(pango_layout_get_font_description(row.titleLayout())),
               "monospace");

  site.visitCount = 3;
  site.isFavorite = true;
  row.show(site, "now");
  // From two visits on, the count joins the time on one line: "now", two spaces, then the bullet
  // and "3 visits". The bullet is written as its three UTF-8 bytes.
  EXPECT_STREQ(pango_layout_get_text(row.detailLayout()), "now  \xE2\x80\xA2 3 visits");
  EXPECT_EQ(row.symbol(), "user-bookmarks-symbolic") << "a favourite's badge";
  EXPECT_TRUE(row.isAccented());
  EXPECT_EQ(row.starTooltip().text(), "Unsave");
  click(row.starButton());
  // The click on the star must end there. If it went on to the row as well, "select" would follow
  // and the site would open.
  EXPECT_EQ(actions, Texts{"star https://site.example"});
  clickRow(row);
  EXPECT_EQ(actions, (Texts{"star https://site.example", "select"})) << "a click off the buttons opens";
  // The four buttons are the row's only children, each one widget.
  int buttons = 0;
  // Walks the direct children and wants each to be a button to assistive technology with nothing
  // nested inside, which keeps a long list light in widgets.
  for (Gtk::Widget* child = row.get_first_child(); child; child = child->get_next_sibling()) {
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(child->gobj())), GTK_ACCESSIBLE_ROLE_BUTTON);
    EXPECT_EQ(child->get_first_child(), nullptr);
    ++buttons;
  }
  EXPECT_EQ(buttons, 4);
  // The limit itself: 2 visits give a text and 1 gives an empty one, so a site seen once shows
  // just its time.
  EXPECT_EQ(SnifferWebListRow::visitsText(2), "\xE2\x80\xA2 2 visits");
  EXPECT_EQ(SnifferWebListRow::visitsText(1), "");
  // The window is declared after the row and so is destroyed before it; the row is taken out while
  // both still exist.
  window.unset_child();
}

}  // namespace
