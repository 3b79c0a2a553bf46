/*
 * Drives the browser's control row as a user would, by typing, clicking and flipping switches, and
 * checks both the widgets and the models behind them. The fixture puts one SnifferBrowserControls
 * over a FinderModels, so a change made in a model has to show in the controls, and input in the
 * controls has to reach the model. Delayed work runs on the models' scheduler, which a test moves
 * on itself with advance or runPending, while drainMainLoop empties what GTK has queued. Popovers
 * are followed through a ModalGuard shared with the controls: its count goes up as one opens and
 * down as it closes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "FinderModels.h"
#include "V3E8Vadazoz/ui/SnifferBlockListView.h"
#include "V3E8Vadazoz/ui/SnifferBrowserControls.h"
#include "V3E8Vadazoz/ui/SnifferProxySettingsView.h"
#include "V3E8Vadazoz/ui/SnifferWebListView.h"
#include "WidgetInput.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

TEST(SnifferAddressStripTest, WidthsFollowTheAddressAsTyped) {
  struct Case {
    const char* address;
    bool valid;
    int strip;
  };
  // The strip has three widths: 0 for an empty address, 26 for text that is not a valid address
  // and 54 for a valid one. Three spaces are text, so they give 26 although there is nothing to
  // open. A bare word is valid without a scheme, spaces around an address do no harm and "HTTP"
  // counts in capitals, while ftp and javascript are refused.
  for (const Case& c : {Case{"", false, 0}, Case{"   ", false, 26}, Case{"ftp://files.example", false, 26},
                        Case{"word", true, 54}, Case{" https://a.example/x ", true, 54},
                        Case{"HTTP://A.example", true, 54}, Case{"javascript:alert(1)", false, 26}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(SnifferBrowserControls::hasValidAddress(c.address), c.valid);
    EXPECT_EQ(SnifferBrowserControls::addressStripWidth(c.address), c.strip);
  }
}

// The order of the members matters. The application comes before the widgets, and the models, the
// guard and openedInNewTab come before the controls that are handed them or write to them.
// Destruction runs the other way, so the window goes first.
class SnifferBrowserControlsTest : public ::testing::Test {
protected:
  SnifferBrowserControlsTest() { window.set_child(controls); }
  ~SnifferBrowserControlsTest() override {
    // The controls are a member that the window merely shows. Taking them out while both are
    // alive, then draining the main loop, lets what the removal queued run before the members are
    // destroyed.
    window.unset_child();
    drainMainLoop();
  }

  std::vector<std::string> favoriteTitles() const {
    Texts titles;
    for (const auto& website : models.websites.websites.get()) {
      titles.push_back(website.urlString + (website.isFavorite ? " *" : "") + " " + website.title + " " +
                       std::to_string(website.visitCount));
    }
    return titles;
  }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  FinderModels models;
  ModalGuard guard;
  Texts openedInNewTab;
  SnifferBrowserControls controls{models.firstTab,
                                  {models.websites, models.adBlocker, models.proxy(), models.openPanel,
                                   models.savePanel, guard, models.scheduler},
                                  [this](const Url& url) { openedInNewTab.push_back(url.absoluteString()); }};
  Gtk::Window window;
};

TEST_F(SnifferBrowserControlsTest, AddressRowShowsTheStripForTheAddressAndNeverEchoesIt) {
  EXPECT_EQ(controls.addressField().get_placeholder_text(),
            "Enter a website URL (for example: https://example.com)");
  struct Case {
    const char* address;
    int strip;
    bool clear;
    bool star;
  };
  for (const Case& c : {Case{"", 0, false, false}, Case{"   ", 26, true, false},
                        Case{"ftp://files.example", 26, true, false}, Case{"word", 54, true, true}}) {
    SCOPED_TRACE(c.address);
    // The address is set in the model, not typed, so this checks the way from the manager to the
    // widgets.
    models.firstTab.address.set(c.address);
    EXPECT_EQ(controls.addressField().get_text(), c.address);
    // The margin keeps the text clear of the buttons drawn over the field's end, so it has to
    // equal addressStripWidth for the same address: 26 leaves room for the clear button, 54 for
    // the star as well.
    EXPECT_EQ(controls.addressField().get_margin_end(), c.strip);
    EXPECT_EQ(controls.clearButton().get_visible(), c.clear);
    EXPECT_EQ(controls.starButton().get_visible(), c.star);
    // "Save Site" goes with the star here because the store holds no favourites. Once the address
    // is a favourite it hides while the star stays.
    EXPECT_EQ(controls.saveSiteButton().get_visible(), c.star);
  }

  // Text the manager sets reaches it once, never as the field's steps.
  Texts changes;
  auto recorded = models.firstTab.address.signalChanged().connect(
      [&](const std::string&, const std::string& now) { changes.push_back(now); });
  models.firstTab.address.set("https://a.example/page");
  typeAtEnd(controls.addressField(), "/x");
  // One entry for the set and one for the typing. A further entry would mean that filling the
  // field from the manager had been read back as input.
  EXPECT_EQ(changes, (Texts{"https://a.example/page", "https://a.example/page/x"}));
  // The slot writes to a local vector, while the signal belongs to the fixture and outlives this
  // body, so the connection must end here.
  recorded.disconnect();

  // Return and "Go" open it; an address of another scheme shows the error.
  type(controls.addressField(), "ftp://<b>files</b>.example");
  pressReturn(controls.addressField());
  EXPECT_TRUE(controls.errorLine().get_visible());
  EXPECT_EQ(controls.errorLine().get_text(), "Enter a valid HTTP or HTTPS address.");
  EXPECT_FALSE(controls.errorLine().get_use_markup());
  EXPECT_TRUE(controls.errorLine().get_single_line_mode());
  // Clearing has to empty the manager's address too; otherwise the field and the tab would
  // disagree about what is open.
  click(controls.clearButton());
  EXPECT_EQ(controls.addressField().get_text(), "");
  EXPECT_EQ(models.firstTab.address.get(), "");
}

TEST_F(SnifferBrowserControlsTest, StarFlipsInPlaceAndPulsesWhileSaveSiteMovesAndCounts) {
  models.websites.recordVisit("https://one.example", std::string("One"));
  models.websites.recordVisit("https://two.example", std::string("Two"));
  // The count is hidden at zero rather than shown as "0": both entries are visits, and neither is
  // a favourite yet.
  EXPECT_FALSE(controls.favoriteCount().get_visible());

  models.firstTab.address.set("https://WWW.One.example/");
  models.firstTab.pageTitle.set("One Again");
  EXPECT_EQ(controls.starTooltip().text(), "Save website to Web List");
  click(controls.starButton());
  // Two was visited last, so it stands first. The star changes nothing but the mark: One keeps its
  // place, its stored address, its old title and its count of 1, although the page is now called
  // "One Again".
  EXPECT_EQ(favoriteTitles(), (Texts{"https://two.example Two 1", "https://one.example * One 1"}))
      << "flipped in place";
  EXPECT_EQ(controls.starSymbol().get_icon_name(), "starred-symbolic");
  EXPECT_TRUE(controls.starSymbol().has_css_class("velmora-finder-yellow"));
  EXPECT_EQ(controls.starTooltip().text(), "Saved in Web List (Click to unsave)");
  EXPECT_FALSE(controls.saveSiteButton().get_visible());
  EXPECT_TRUE(controls.favoriteCount().get_visible());
  EXPECT_EQ(controls.favoriteCount().get_text(), "1");

  // The pulse: each click schedules its own reset, 1.2 s after it.
  EXPECT_TRUE(controls.isStarPulsing());
  EXPECT_TRUE(controls.starButton().has_css_class("velmora-finder-pulse"));
  // The first click is at 0 ms and the second at 1000 ms. The first click's reset is due at 1200
  // ms and the second does not put it off, so the pulse still shows at 1199 ms and is gone at 1200
  // ms, 200 ms after the second click.
  models.scheduler.advance(1000ms);
  click(controls.starButton());
  EXPECT_EQ(controls.starTooltip().text(), "Save website to Web List");
  EXPECT_TRUE(controls.saveSiteButton().get_visible());
  EXPECT_FALSE(controls.favoriteCount().get_visible());
  models.scheduler.advance(199ms);
  EXPECT_TRUE(controls.isStarPulsing());
  models.scheduler.advance(1ms);
  EXPECT_FALSE(controls.isStarPulsing());
  EXPECT_FALSE(controls.starButton().has_css_class("velmora-finder-pulse"));
  // This reaches 2200 ms, when the second click's own reset falls due. It finds the pulse already
  // over and must leave it so.
  models.scheduler.advance(1000ms);
  EXPECT_FALSE(controls.isStarPulsing());

  // "Save Site" moves the entry up, counts a visit and takes the page title.
  click(controls.saveSiteButton());
  // Unlike the star, "Save Site" rewrites the entry: it moves to the front, takes the address as
  // typed less its closing slash, takes the title "One Again", becomes a favourite and goes from 1
  // visit to 2.
  EXPECT_EQ(favoriteTitles(), (Texts{"https://WWW.One.example * One Again 2", "https://two.example Two 1"}));
  EXPECT_FALSE(controls.saveSiteButton().get_visible());
  EXPECT_EQ(controls.favoriteCount().get_text(), "1");
}

TEST_F(SnifferBrowserControlsTest, SwitchesFlipTheirServiceOnceAndShowItsState) {
  auto& proxy = models.proxy();
  // Taken before any flip, so that the check further down counts what this test applies and not
  // what was applied while the models were set up.
  const auto appliedBefore = models.target.applied.size();
  EXPECT_TRUE(controls.adBlockerSwitch().get_active());
  EXPECT_EQ(controls.adBlockerTooltip().text(), "Ad Blocker: Açık (Reklamlar engelleniyor)");
  EXPECT_EQ(std::string(SnifferBrowserControls::adBlockerOnTooltip),
            "Ad Blocker: A\xC3\xA7\xC4\xB1k (Reklamlar engelleniyor)");
  // Size counts bytes and g_utf8_strlen counts characters. The Turkish letters take two bytes each
  // in UTF-8: the "on" text has 41 characters with two such letters, which makes 43 bytes, and the
  // "off" text has 40 with five, which makes 45. A wrongly encoded source file would change these
  // numbers.
  EXPECT_EQ(std::string(SnifferBrowserControls::adBlockerOnTooltip).size(), 43u);
  EXPECT_EQ(std::string(SnifferBrowserControls::adBlockerOffTooltip),
            "Ad Blocker: Kapal\xC4\xB1 (A\xC3\xA7mak i\xC3\xA7in t\xC4\xB1klay\xC4\xB1n)");
  EXPECT_EQ(std::string(SnifferBrowserControls::adBlockerOffTooltip).size(), 45u);
  EXPECT_EQ(g_utf8_strlen(SnifferBrowserControls::adBlockerOnTooltip, -1), 41);
  EXPECT_EQ(g_utf8_strlen(SnifferBrowserControls::adBlockerOffTooltip, -1), 40);

  // From the switch to the service: the flip must reach both the live setting and the stored
  // default.
  controls.adBlockerSwitch().set_active(false);
  EXPECT_FALSE(models.adBlocker.isEnabled.get());
  EXPECT_EQ(models.defaults.boolean(SnifferAdBlocker::enabledKey), false);
  EXPECT_EQ(controls.adBlockerTooltip().text(), SnifferBrowserControls::adBlockerOffTooltip);
  EXPECT_TRUE(controls.adBlockerSymbol().has_css_class("velmora-finder-secondary"));
  // The other direction: a change made in the service moves the switch and its colour without a
  // click.
  models.adBlocker.setEnabled(true);
  EXPECT_TRUE(controls.adBlockerSwitch().get_active()) << "the switch follows the setting";
  EXPECT_TRUE(controls.adBlockerSymbol().has_css_class("velmora-finder-blue"));

  // The proxy: on with a host being retyped is on, but not reported active.
  EXPECT_EQ(controls.proxyTooltip().text(), "VPN / Proxy: Off (Click to enable)");
  // An empty host separates the two states. The switch and the label's colour follow isEnabled,
  // while the tooltip and the symbol's colour follow whether the proxy is really in use.
  proxy.setHost("");
  controls.proxySwitch().set_active(true);
  EXPECT_TRUE(proxy.isEnabled.get());
  EXPECT_EQ(models.target.applied.size(), appliedBefore + 1) << "one flip, one apply";
  EXPECT_TRUE(controls.proxySwitch().get_active());
  EXPECT_TRUE(controls.proxyLabel().has_css_class("velmora-finder-primary"));
  EXPECT_EQ(controls.proxyTooltip().text(), "VPN / Proxy: Off (Click to enable)");
  EXPECT_TRUE(controls.proxySymbol().has_css_class("velmora-finder-secondary"));
  // A usable host is enough to turn the report to active; the switch was on already and is not
  // touched.
  proxy.setHost("127.0.0.1");
  EXPECT_EQ(controls.proxyTooltip().text(), "VPN / Proxy: Active (Bypassing blocked sites)");
  EXPECT_TRUE(controls.proxySymbol().has_css_class("velmora-finder-green"));
  controls.proxySwitch().set_active(false);
  EXPECT_FALSE(proxy.isEnabled.get());
  EXPECT_EQ(controls.proxyTooltip().text(), "VPN / Proxy: Off (Click to enable)");
}

TEST_F(SnifferBrowserControlsTest, PopoversRaiseTheGuardStartAfreshAndAssignNothingAsTheyOpen) {
  // A popover can only show over a window that is itself on screen.
  window.present();
  // Both are copies, compared again after two openings and closings, so a write to the keyring or
  // a proxy applied just by showing the settings would be seen.
  const auto keyringBefore = models.passwords.calls;
  const auto appliedBefore = models.target.applied;

  auto& settings = controls.proxySettingsPopover();
  settings.open();
  ASSERT_TRUE(settings.isShown());
  EXPECT_EQ(guard.openModals(), 1);
  auto* view = settings.content<SnifferProxySettingsView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(settings.popover().get_position(), Gtk::PositionType::BOTTOM);
  // Changed from its starting state so that the second opening can prove it shows a new view and
  // not this one again.
  view->authentication().set_expanded(true);
  settings.close();
  EXPECT_FALSE(guard.isRaised());
  // Closing lowers the guard at once, but the content is dropped by a scheduled task, so it is
  // checked for only after that has run. From here on view points to a destroyed widget and must
  // not be used.
  models.scheduler.runPending();
  EXPECT_EQ(settings.content<SnifferProxySettingsView>(), nullptr);
  settings.open();
  ASSERT_NE(settings.content<SnifferProxySettingsView>(), nullptr);
  EXPECT_FALSE(settings.content<SnifferProxySettingsView>()->authentication().get_expanded());
  settings.close();
  EXPECT_EQ(models.passwords.calls, keyringBefore);
  EXPECT_EQ(models.target.applied, appliedBefore);

  auto& blockList = controls.blockListPopover();
  blockList.open();
  auto* editor = blockList.content<SnifferBlockListView>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(guard.openModals(), 1);
  ASSERT_TRUE(models.adBlocker.addDomain("ads.example"));
  click(editor->clearAllButton());
  // The guard keeps a count, not a flag: 1 for the popover and 1 more for the alert opened from
  // inside it. With a flag, closing one would release the guard while the other still shows.
  EXPECT_EQ(guard.openModals(), 2) << "the popover and its alert";
  // The popover closes with its alert still open. The scheduler and the main loop are then run so
  // that the work this leaves does not reach into the teardown.
  blockList.close();
  models.scheduler.runPending();
  drainMainLoop();
}

TEST_F(SnifferBrowserControlsTest, WebListClosesBeforeItOpensASiteHereOrInANewTab) {
  window.present();
  // A later save stands before an earlier one, so the list reads two.example, one.example, and
  // index 1 below is one.example.
  models.websites.save("https://one.example/a", std::string("One"), true);
  models.websites.save("https://two.example/b", std::nullopt, false);
  models.firstTab.address.set("typed.example");
  models.firstTab.pageTitle.set("Typed");

  auto& webList = controls.webListPopover();
  webList.open();
  auto* view = webList.content<SnifferWebListView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(guard.openModals(), 1);
  EXPECT_EQ(view->saveBoxTitle().get_text(), "Typed");
  ASSERT_EQ(view->shownWebsites().size(), 2u);
  view->select(view->shownWebsites()[1]);
  // Choosing a site closes the popover and lowers the guard before select returns, and the address
  // goes to the current tab. The view itself is looked for again only after the scheduler has run.
  EXPECT_FALSE(webList.isShown());
  EXPECT_FALSE(guard.isRaised());
  EXPECT_EQ(models.firstTab.address.get(), "https://one.example/a");
  models.scheduler.runPending();
  EXPECT_EQ(webList.content<SnifferWebListView>(), nullptr);

  webList.open();
  // Fetched again, since the first view went with the scheduled clean-up.
  view = webList.content<SnifferWebListView>();
  ASSERT_NE(view, nullptr);
  // Index 0 is still two.example: choosing one.example did not reorder the list. This way goes
  // through the callback alone, so the current tab keeps its address.
  view->openInNewTab(view->shownWebsites()[0]);
  EXPECT_FALSE(webList.isShown());
  EXPECT_EQ(openedInNewTab, Texts{"https://two.example/b"});
  EXPECT_EQ(models.firstTab.address.get(), "https://one.example/a") << "the current tab stays";
  models.scheduler.runPending();
}

TEST_F(SnifferBrowserControlsTest, AnotherTabsManagerTakesEveryBinding) {
  models.firstTab.address.set("first.example");
  models.secondTab.address.set("https://second.example");
  models.secondTab.canGoBack.set(true);
  models.secondTab.isLoading.set(true);
  // The second tab can go back and is loading, but the controls are bound to the first and must
  // show none of that yet.
  EXPECT_FALSE(controls.backButton().get_sensitive());
  EXPECT_FALSE(controls.forwardButton().get_sensitive());
  EXPECT_TRUE(controls.reloadButton().get_sensitive());
  EXPECT_FALSE(controls.spinner().get_visible());

  // The new manager's present state has to be read at once, as it will send no signal for values
  // that were set before.
  controls.setManager(models.secondTab);
  EXPECT_EQ(controls.addressField().get_text(), "https://second.example");
  EXPECT_TRUE(controls.backButton().get_sensitive());
  EXPECT_TRUE(controls.spinner().get_visible());
  EXPECT_FALSE(controls.errorLine().get_visible());

  // The old manager changes and fails to open an address. If a connection to it were left, its
  // address or its error would appear in the controls now showing the second tab.
  models.firstTab.address.set("ftp://first.example");
  models.firstTab.go();
  EXPECT_EQ(controls.addressField().get_text(), "https://second.example");
  EXPECT_FALSE(controls.errorLine().get_visible());
  type(controls.addressField(), "typed.example");
  EXPECT_EQ(models.secondTab.address.get(), "typed.example");
  EXPECT_EQ(models.firstTab.address.get(), "ftp://first.example");

  // The first tab's error arose while it was not shown. It appears now because the state lives in
  // the manager and is read again at the switch.
  controls.setManager(models.firstTab);
  EXPECT_EQ(controls.addressField().get_text(), "ftp://first.example");
  EXPECT_TRUE(controls.errorLine().get_visible());
  EXPECT_FALSE(controls.backButton().get_sensitive());
  EXPECT_FALSE(controls.spinner().get_visible());
}

}  // namespace
