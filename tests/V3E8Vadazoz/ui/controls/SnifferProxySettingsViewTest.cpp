/*
 * Checks the proxy settings view against the manager it edits, the defaults file and the keyring
 * behind that manager. Each test makes a view with open(), types or clicks in it and reads the
 * result from the manager, or changes the manager and reads the widgets. What was written is
 * judged from recorded keyring calls, the list of applied proxies and the text of the defaults
 * file. Password writes are delayed, so finishPendingWrites has to come before the keyring's calls
 * are read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "FinderModels.h"
#include "V3E8Vadazoz/ui/SnifferProxySettingsView.h"
#include "WidgetInput.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

using Calls = std::vector<std::string>;
using ProxyType = SnifferProxyManager::ProxyType;

// A file that cannot be opened gives an empty text and no error, so a missing file looks the same
// as an empty one.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether the field draws its text as bullets.
bool isMasked(Gtk::PasswordEntry& field) {
  // GtkPasswordEntry keeps its text in a GtkText child, and whether bullets are drawn is a
  // property of that child. Without such a child the answer is false, so a failed search cannot
  // pass for a masked field.
  for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(field.gobj())); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_TEXT(child)) return !gtk_text_get_visibility(GTK_TEXT(child));
  }
  return false;
}

class SnifferProxySettingsViewTest : public ::testing::Test {
protected:
  ~SnifferProxySettingsViewTest() override { drainMainLoop(); }

  // The view as an opening of the popover makes it.
  std::unique_ptr<SnifferProxySettingsView> open() {
    // The caller owns the view and the window just shows it; a further call puts the new view in
    // the old one's place.
    auto view = std::make_unique<SnifferProxySettingsView>(models.proxy());
    window.set_child(*view);
    return view;
  }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  FinderModels models;
  Gtk::Window window;
};

TEST_F(SnifferProxySettingsViewTest, OpeningShowsTheStoredSettingsAndTheKeyringsPasswordAndAssignsNothing) {
  // The keyring and the defaults are filled before the test first asks for the proxy, and the
  // ASSERT below makes sure its password came from there.
  models.passwords.item = "s3cret";
  models.defaults.setBoolean(SnifferProxyManager::enabledKey, true);
  models.defaults.setString(SnifferProxyManager::typeKey, "HTTP / HTTPS");
  models.defaults.setString(SnifferProxyManager::hostKey, "proxy.example");
  models.defaults.setNumber(SnifferProxyManager::portKey, 3128);
  models.defaults.setString(SnifferProxyManager::usernameKey, "ann");
  auto& proxy = models.proxy();
  ASSERT_EQ(proxy.password.get(), "s3cret");
  const Calls keyringBefore = models.passwords.calls;
  const auto appliedBefore = models.target.applied;
  const std::string storedBefore = fileText(models.directory / "defaults.json");

  // Each round builds a new view and then runs the scheduler and the main loop, so that a write
  // merely put off by the opening would happen before the comparisons after the loop.
  for (int opening = 0; opening < 2; ++opening) {
    auto view = open();
    models.scheduler.runPending();
    drainMainLoop();
    EXPECT_TRUE(view->enableSwitch().get_active());
    EXPECT_TRUE(view->httpSegment().get_active());
    EXPECT_FALSE(view->socks5Segment().get_active());
    EXPECT_EQ(view->hostField().get_text(), "proxy.example");
    EXPECT_EQ(view->portField().get_text(), "3128");
    EXPECT_EQ(view->usernameField().get_text(), "ann");
    EXPECT_EQ(view->passwordField().get_text(), "s3cret");
    EXPECT_FALSE(view->authentication().get_expanded()) << "collapsed at every opening";
  }
  EXPECT_EQ(models.passwords.calls, keyringBefore) << "the keyring sees no assignment";
  EXPECT_EQ(models.target.applied, appliedBefore) << "nothing is applied or reloaded";
  EXPECT_EQ(fileText(models.directory / "defaults.json"), storedBefore);
}

TEST_F(SnifferProxySettingsViewTest, EditsGoStraightToTheManagerAndThePasswordOnlyToTheKeyring) {
  auto& proxy = models.proxy();
  auto view = open();
  // Emptied after the opening, so that what is recorded from here on comes from the edits.
  models.passwords.calls.clear();

  type(view->hostField(), "10.0.0.2");
  type(view->portField(), "abc");
  click(view->httpSegment());
  type(view->usernameField(), "bob");
  type(view->passwordField(), "pw");
  EXPECT_EQ(proxy.host.get(), "10.0.0.2");
  EXPECT_EQ(view->portField().get_text(), "abc") << "shown as typed";
  // "abc" is no port, so the manager answers with 1080 while the field keeps the text; correcting
  // it there would disturb someone in the middle of typing.
  EXPECT_EQ(proxy.port(), 1080);
  EXPECT_EQ(proxy.proxyType.get(), ProxyType::http);
  EXPECT_EQ(proxy.username.get(), "bob");
  // The keyring is written late, so the wait comes first. One typed password must end as one
  // write.
  proxy.finishPendingWrites();
  EXPECT_EQ(models.passwords.calls, Calls{"write pw"});
  EXPECT_EQ(models.defaults.string(SnifferProxyManager::legacyPasswordKey), std::nullopt);
  // The closing quote belongs to the search: it finds a JSON string ending in "pw", which is how
  // the password would stand in the file.
  EXPECT_EQ(fileText(models.directory / "defaults.json").find("pw\""), std::string::npos);

  // The switch and a change made elsewhere show at once.
  view->enableSwitch().set_active(true);
  EXPECT_TRUE(proxy.isEnabled.get());
  proxy.setEnabled(false);
  EXPECT_FALSE(view->enableSwitch().get_active());
  proxy.setHost("elsewhere.example");
  EXPECT_EQ(view->hostField().get_text(), "elsewhere.example");
}

TEST_F(SnifferProxySettingsViewTest, PresetsFillTheServerAndEmptyTheHiddenCredentialsLeavingTheSwitch) {
  auto& proxy = models.proxy();
  proxy.setUsername("ann");
  proxy.setPassword("s3cret");
  auto view = open();
  ASSERT_FALSE(view->authentication().get_expanded());
  EXPECT_TRUE(isMasked(view->passwordField()));

  struct Case {
    std::size_t index;
    const char* title;
    ProxyType type;
    const char* port;
  };
  for (const Case& c : {Case{0, "SOCKS5 (1080)", ProxyType::socks5, "1080"},
                        Case{1, "Tor (9050)", ProxyType::socks5, "9050"},
                        Case{2, "HTTP (8080)", ProxyType::http, "8080"}}) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(view->presetButton(c.index).get_label(), c.title);
    // Typed again in each round because the preset before has emptied both fields; otherwise the
    // checks for empty fields would prove nothing from the second round on.
    type(view->usernameField(), "ann");
    type(view->passwordField(), "s3cret");
    click(view->presetButton(c.index));
    EXPECT_EQ(proxy.proxyType.get(), c.type);
    // Compares two truth values, so it also demands that the HTTP segment is off for the two
    // SOCKS5 presets.
    EXPECT_EQ(c.type == ProxyType::http, view->httpSegment().get_active());
    EXPECT_EQ(view->hostField().get_text(), "127.0.0.1");
    EXPECT_EQ(view->portField().get_text(), c.port);
    EXPECT_EQ(view->usernameField().get_text(), "");
    EXPECT_EQ(view->passwordField().get_text(), "");
    EXPECT_EQ(proxy.password.get(), "");
    EXPECT_FALSE(view->enableSwitch().get_active());
    EXPECT_FALSE(proxy.isEnabled.get());
  }
  proxy.finishPendingWrites();
  // An empty password takes the item out of the keyring instead of storing an empty one.
  EXPECT_EQ(models.passwords.calls.back(), "remove");
}

TEST_F(SnifferProxySettingsViewTest, StatusFollowsTheProxyInUseWhileTheSwitchFollowsTheSetting) {
  auto& proxy = models.proxy();
  auto view = open();
  EXPECT_EQ(view->statusBadge().get_text(), "OFF");
  EXPECT_TRUE(view->statusBadge().has_css_class("velmora-finder-secondary"));

  click(view->presetButton(1));
  view->enableSwitch().set_active(true);
  EXPECT_EQ(view->statusBadge().get_text(), "ACTIVE");
  EXPECT_TRUE(view->statusBadge().has_css_class("velmora-finder-green"));
  // The old colour class has to go when the new one comes, or both would style the badge together.
  EXPECT_FALSE(view->statusBadge().has_css_class("velmora-finder-secondary"));

  // Retyping the host: on, but nothing applied, so not reported as active.
  type(view->hostField(), "");
  EXPECT_TRUE(view->enableSwitch().get_active());
  EXPECT_EQ(view->statusBadge().get_text(), "OFF");
  type(view->hostField(), "bad host/");
  EXPECT_EQ(view->statusBadge().get_text(), "OFF");
  // 70000 is above 65535, the highest port, so the correct host typed next is not enough. The
  // badge returns to "ACTIVE" only when host and port are both usable, and the address applied
  // last is then made of type, host and port.
  type(view->portField(), "70000");
  type(view->hostField(), "127.0.0.1");
  EXPECT_EQ(view->statusBadge().get_text(), "OFF");
  type(view->portField(), "9050");
  EXPECT_EQ(view->statusBadge().get_text(), "ACTIVE");
  EXPECT_EQ(models.target.applied.back(), "socks5://127.0.0.1:9050");
  EXPECT_TRUE(proxy.isEffective.get());
}

TEST_F(SnifferProxySettingsViewTest, TextsAreExact) {
  auto view = open();
  int width = 0;
  int height = 0;
  view->get_size_request(width, height);
  EXPECT_EQ(width, 350);
  EXPECT_EQ(view->socks5Segment().get_label(), "SOCKS5");
  EXPECT_EQ(view->httpSegment().get_label(), "HTTP / HTTPS");
  EXPECT_EQ(view->hostField().get_placeholder_text(), "e.g. 127.0.0.1 or proxy.example.com");
  EXPECT_EQ(view->portField().get_placeholder_text(), "1080");
  EXPECT_EQ(view->usernameField().get_placeholder_text(), "Username (optional)");
  EXPECT_EQ(view->passwordField().property_placeholder_text().get_value(), "Password (optional)");
  EXPECT_EQ(view->noteLabel().get_text(),
            "Routes all browser traffic and media streams through the proxy to unblock restricted websites. Only "
            "this player is affected; this computer remains on its normal internet.");
  EXPECT_TRUE(view->noteLabel().get_wrap());
}

}  // namespace
