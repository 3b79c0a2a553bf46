/*
 * Tests the block list's editor together with the model behind it: widgets are typed into and
 * clicked, and the result is read both from the view and from the ad blocker or its settings file.
 * Domains are also added straight to the model, to check that the view follows changes it did not
 * make. The row widget is tested in a window of its own, and the fixed texts without any window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "FinderModels.h"
#include "V3E8Vadazoz/ui/SnifferBlockListFilter.h"
#include "V3E8Vadazoz/ui/SnifferBlockListView.h"
#include "V3E8Vadazoz/ui/SnifferDomainRow.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "WidgetInput.h"

namespace {

using Domains = std::vector<std::string>;


class SnifferBlockListViewTest : public ::testing::Test {
protected:
  SnifferBlockListViewTest() {
    // Set before a test can raise an alert, so that the guard follows the alert from its first
    // appearance.
    alert.setModalGuard(&guard);
    window.set_child(view);
  }
  ~SnifferBlockListViewTest() override {
    // Closes an alert that a failed test left open and lets the main loop finish with it while the
    // window, the view and the guard still exist.
    alert.dismiss();
    drainMainLoop();
  }


  // Comes first because GTK must be running before the widgets below are constructed. The view is
  // last, as it is built from the models and the alert.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  FinderModels models;
  ModalGuard guard;
  Alert alert;
  Gtk::Window window;
  SnifferBlockListView view{models.adBlocker, alert};
};

TEST_F(SnifferBlockListViewTest, AddFieldRejectsWithACaptionThatStaysUntilTheNextAttempt) {
  int width = 0;
  int height = 0;
  view.get_size_request(width, height);
  EXPECT_EQ(width, 380);
  EXPECT_EQ(height, 440);
  EXPECT_EQ(view.addField().get_placeholder_text(), "Add domain (e.g. doubleclick.net)");
  EXPECT_FALSE(view.addButton().get_sensitive());
  EXPECT_FALSE(view.errorCaption().get_visible());

  struct Case {
    const char* name;
    const char* typed;
    bool buttonEnabled;
  };
  // Return adds whatever the field holds, even while "Add" is off.
  for (const Case& c : {Case{"empty", "", false}, Case{"spaces", "   ", false}, Case{"no point", "ads", true}}) {
    SCOPED_TRACE(c.name);
    type(view.addField(), c.typed);
    EXPECT_EQ(view.addButton().get_sensitive(), c.buttonEnabled);
    pressReturn(view.addField());
    EXPECT_TRUE(view.errorCaption().get_visible());
    EXPECT_EQ(view.errorCaption().get_text(),
              "Enter a valid domain (e.g. ads.example.com) not already in the list.");
    EXPECT_EQ(view.addField().get_text(), c.typed) << "the text stays to be corrected";
  }
  // Editing keeps the caption; a successful add clears it and the field.
  type(view.addField(), "https://www.Tracker.example/path");
  EXPECT_TRUE(view.errorCaption().get_visible());
  click(view.addButton());
  EXPECT_FALSE(view.errorCaption().get_visible());
  EXPECT_EQ(view.addField().get_text(), "");
  EXPECT_EQ(models.adBlocker.blockedDomains.get(), Domains{"tracker.example"});
  EXPECT_EQ(view.shownDomains(), Domains{"tracker.example"});
  EXPECT_EQ(view.countBadge().get_text(), "1 Domains");
  // Listed already: rejected.
  type(view.addField(), "tracker.example");
  pressReturn(view.addField());
  EXPECT_TRUE(view.errorCaption().get_visible());
  EXPECT_EQ(models.adBlocker.blockedDomains.get().size(), 1u);
}

TEST_F(SnifferBlockListViewTest, SearchFiltersTheListAndTheEmptyStatesFollowIt) {
  EXPECT_EQ(view.countBadge().get_text(), "0 Domains");
  EXPECT_FALSE(view.searchArea().get_visible());
  EXPECT_FALSE(view.clearAllButton().get_visible());
  EXPECT_EQ(view.content().get_visible_child_name(), "empty");
  EXPECT_EQ(view.emptyTitleLabel().get_text(), "No domains in Block List.");
  EXPECT_TRUE(view.emptyDetailLabel().get_visible());
  EXPECT_EQ(view.emptyDetailLabel().get_text(),
            "You can add specific ad, tracker, or popup domains above whenever you wish.");

  // Chosen for their edge cases: one looks like markup, and one has capitals outside ASCII that
  // must be lowered too.
  for (const char* domain : {"<b>ads.example", "pixel.tracker.net", "Ünïcode.example"}) {
    ASSERT_TRUE(models.adBlocker.addDomain(domain));
  }
  EXPECT_EQ(view.countBadge().get_text(), "3 Domains");
  EXPECT_TRUE(view.searchArea().get_visible());
  EXPECT_TRUE(view.clearAllButton().get_visible());
  EXPECT_EQ(view.content().get_visible_child_name(), "list");
  // The newest domain stands first, so the list is the reverse of the order in which they were
  // added.
  EXPECT_EQ(view.shownDomains(), (Domains{"ünïcode.example", "pixel.tracker.net", "<b>ads.example"}));

  struct Case {
    const char* search;
    Domains shown;
  };
  // The search ignores case and surrounding spaces: " ÜNÏ " is compared as "ünï". Spaces alone
  // filter nothing, yet the clear button shows, since it goes by the field's raw text. The case
  // without a match has to stay last, because the checks after the loop look at the empty state it
  // leaves.
  for (const Case& c : {Case{"TRACKER", {"pixel.tracker.net"}},
                        Case{"  ", {"ünïcode.example", "pixel.tracker.net", "<b>ads.example"}},
                        Case{" ÜNÏ ", {"ünïcode.example"}},
                        Case{"<b>", {"<b>ads.example"}},
                        Case{"nothing", {}}}) {
    SCOPED_TRACE(c.search);
    view.searchField().set_text(c.search);
    EXPECT_EQ(view.shownDomains(), c.shown);
    EXPECT_TRUE(view.searchClearButton().get_visible());
  }
  EXPECT_EQ(view.content().get_visible_child_name(), "empty");
  EXPECT_EQ(view.emptyTitleLabel().get_text(), "No matching domains found.");
  EXPECT_FALSE(view.emptyDetailLabel().get_visible());
  EXPECT_EQ(view.countBadge().get_text(), "3 Domains") << "the badge counts the whole list";

  // The search survives the list's emptying and filters it when it fills.
  view.searchField().set_text("tracker");
  // Walks over a copy, since each deletion changes the model's own list.
  for (const auto& domain : Domains(models.adBlocker.blockedDomains.get())) view.deleteDomain(domain);
  // The search field is hidden along with its area but keeps its text, so of the two domains added
  // next only "cdn.tracker.net" is shown until the search is cleared.
  EXPECT_FALSE(view.searchArea().get_visible());
  EXPECT_EQ(view.emptyTitleLabel().get_text(), "No domains in Block List.");
  ASSERT_TRUE(models.adBlocker.addDomain("ads.example"));
  ASSERT_TRUE(models.adBlocker.addDomain("cdn.tracker.net"));
  EXPECT_EQ(view.searchField().get_text(), "tracker");
  EXPECT_EQ(view.shownDomains(), Domains{"cdn.tracker.net"});
  click(view.searchClearButton());
  EXPECT_EQ(view.shownDomains(), (Domains{"cdn.tracker.net", "ads.example"}));
  EXPECT_FALSE(view.searchClearButton().get_visible());
}

TEST_F(SnifferBlockListViewTest, ClearAllAsksUnderTheModalGuardAndOnlyClearAllEmptiesTheStoredList) {
  window.present();
  ASSERT_TRUE(models.adBlocker.addDomain("ads.example"));
  ASSERT_TRUE(models.adBlocker.addDomain("pixel.example"));

  click(view.clearAllButton());
  ASSERT_NE(alert.shown(), nullptr);
  EXPECT_EQ(alert.shown()->property_text().get_value(), "Clear All Domains?");
  EXPECT_EQ(alert.shown()->property_secondary_text().get_value(),
            "This will permanently remove all domains from the Block List.");
  // The guard is up for as long as the question is, which keeps the finder's panel from hiding
  // underneath it.
  EXPECT_TRUE(guard.isRaised());
  auto* clearAll = alert.shown()->get_widget_for_response(SnifferBlockListView::clearAll);
  ASSERT_NE(clearAll, nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::Button*>(clearAll)->get_label(), "Clear All");
  EXPECT_TRUE(clearAll->has_css_class("destructive-action"));
  EXPECT_EQ(dynamic_cast<Gtk::Button*>(alert.shown()->get_widget_for_response(SnifferBlockListView::cancel))
                ->get_label(),
            "Cancel");

  // Answering must lower the guard again, and cancelling must leave both domains in place.
  alert.shown()->response(SnifferBlockListView::cancel);
  EXPECT_FALSE(guard.isRaised());
  EXPECT_EQ(models.adBlocker.blockedDomains.get().size(), 2u);

  click(view.clearAllButton());
  alert.shown()->response(SnifferBlockListView::clearAll);
  EXPECT_TRUE(models.adBlocker.blockedDomains.get().empty());
  // Read through a new settings object, so it is the file that counts. An empty list has to be
  // stored there; a missing key would give no value and fail the comparison.
  EXPECT_EQ(UserDefaults(models.directory / "defaults.json").stringArray(SnifferAdBlocker::userDomainsKey),
            std::optional<Domains>(Domains{}));
  EXPECT_FALSE(view.clearAllButton().get_visible());
  EXPECT_EQ(view.emptyTitleLabel().get_text(), "No domains in Block List.");
}

TEST(SnifferDomainRowTest, ShowsTheDomainInMonospaceWithItsDeleteButtonAsTheOnlyChild) {
  const auto application = gtkTestApplication();
  Domains removed;
  SnifferDomainRow row([&](const std::string& domain) { removed.push_back(domain); });
  Gtk::Window window;
  window.set_default_size(380, 30);
  window.set_child(row);
  window.present();
  // The row needs a real size before its text layouts and their font can be examined.
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_mapped() && row.get_width() > 0; }));
  row.show("<b>ads.example");
  // The name is drawn as plain text: the tag stays visible and sets no attributes, so a domain
  // cannot change how its row looks.
  EXPECT_STREQ(pango_layout_get_text(row.titleLayout()), "<b>ads.example") << "never markup";
  EXPECT_EQ(pango_layout_get_attributes(row.titleLayout()), nullptr);
  EXPECT_EQ(row.subtitleLayout(), nullptr);
  // Shortening in the middle keeps both the start and the ending of a long domain readable.
  EXPECT_EQ(pango_layout_get_ellipsize(row.titleLayout()), PANGO_ELLIPSIZE_MIDDLE);
  ASSERT_TRUE(runMainLoopUntil([&] { return pango_layout_get_font_description(row.titleLayout()) != nullptr; }));
  EXPECT_STREQ(pango_font_description_get_family(pango_layout_get_font_description(row.titleLayout())), "monospace");
  EXPECT_EQ(row.deleteButtonTooltip().text(), "Permanently delete <b>ads.example from Block List");
  // The button is the row's only child and has none itself; the title is read from a Pango layout
  // and not from a label. This keeps each row of a long list down to two widgets.
  EXPECT_EQ(row.get_first_child(), &row.deleteButton());
  EXPECT_EQ(row.deleteButton().get_next_sibling(), nullptr);
  EXPECT_EQ(row.deleteButton().get_first_child(), nullptr) << "one widget";
  click(row.deleteButton());
  EXPECT_EQ(removed, Domains{"<b>ads.example"});
  // Locals are destroyed in reverse, the window before the row, so the row is taken out while both
  // still exist.
  window.unset_child();
}

TEST(SnifferBlockListTextsTest, CountIsNeverSingularAndTheDeleteTooltipNamesTheDomain) {
  // The plural is fixed, for one as for none, and the badge checks above rely on the same wording.
  EXPECT_EQ(SnifferBlockListView::countText(1), "1 Domains");
  EXPECT_EQ(SnifferBlockListView::countText(0), "0 Domains");
  EXPECT_EQ(SnifferDomainRow::deleteTooltip("ads.example"), "Permanently delete ads.example from Block List");
}

}  // namespace
