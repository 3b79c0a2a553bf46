#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include "FakeWebView.h"
#include "PrivateKeyring.h"
#include "V3E8Vadazoz/engine/SecretProxyPasswordStore.h"
#include "V3E8Vadazoz/engine/SnifferProxyManager.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedProxyServices.h"
#include "support/TemporaryDirectory.h"

namespace {

class SnifferProxyManagerTest : public ::testing::Test {
protected:
  std::unique_ptr<SnifferProxyManager> makeManager(ProxyPasswordStore& store) {
    auto manager = std::make_unique<SnifferProxyManager>(defaults, store, target, scheduler);
    scheduler.runPending();
    return manager;
  }
  std::unique_ptr<SnifferProxyManager> makeManager() { return makeManager(passwords); }

  TemporaryDirectory directory;
  UserDefaults defaults{directory / "defaults.json"};
  ScriptedPasswordStore passwords;
  RecordingTarget target;
  ManualScheduler scheduler;
};

// What `secret-tool` finds under the item's attributes: another client of
// the same keyring.
std::optional<std::string> keyringItem() {
  gchar* output = nullptr;
  gint status = 0;
  const gchar* argv[] = {"secret-tool", "lookup", "service", SecretProxyPasswordStore::service,
                         "account",     SecretProxyPasswordStore::account, nullptr};
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &output,
                    nullptr, &status, nullptr)) {
    return std::nullopt;
  }
  const GCharPtr owned(output);
  if (!g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  return std::string(output ? output : "");
}

}  // namespace

TEST_F(SnifferProxyManagerTest, PortTextsReadAsNumbersOrTheDefault) {
  const struct {
    const char* text;
    std::int64_t port;
  } cases[] = {
      {"8080", 8080},
      {" 8080\n", 8080},
      {"+8080", 8080},
      {"-5", -5},
      {"0", 0},
      {"70000", 70000},
      {"", 1080},
      {"   ", 1080},
      {"abc", 1080},
      {"80a", 1080},
      {"+-5", 1080},
      {"+", 1080},
      {"8 080", 1080},
      {"0x50", 1080},
      {"\xEF\xBC\x98", 1080},  // a full-width digit
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 1080},
  };
  for (const auto& c : cases) EXPECT_EQ(SnifferProxyManager::parsedPort(c.text), c.port) << c.text;
}

TEST_F(SnifferProxyManagerTest, OnlyAnAddressOrAPlainHostNameIsAHost) {
  const struct {
    const char* text;
    std::optional<std::string> host;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {" proxy.example \n", "proxy.example"},
      {"Proxy-1.Example", "Proxy-1.Example"},
      {"::1", "::1"},
      {"[2001:db8::1]", "2001:db8::1"},
      {"bücher.example", "xn--bcher-kva.example"},
      {"a@b", std::nullopt},
      {"a/b", std::nullopt},
      {"h:1 x", std::nullopt},
      {"host:8080", std::nullopt},
      {"under_score.example", std::nullopt},
      {"fe80::1%eth0", std::nullopt},
      {"[proxy.example]", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SnifferProxyManager::validHost(c.text), c.host) << c.text;
}

TEST_F(SnifferProxyManagerTest, TheProxyAddressEscapesTheUserAndPassword) {
  auto manager = makeManager();
  manager->setEnabled(true);
  EXPECT_EQ(manager->proxyUri(), "socks5://127.0.0.1:1080");
  manager->setUsername(" us er ");
  manager->setPassword("s3:cr@t/x");
  EXPECT_EQ(manager->proxyUri(), "socks5://%20us%20er%20:s3%3Acr%40t%2Fx@127.0.0.1:1080");
  manager->setProxyType(SnifferProxyManager::ProxyType::http);
  manager->setHost("::1");
  manager->setPortString("8080");
  EXPECT_EQ(manager->proxyUri(), "http://%20us%20er%20:s3%3Acr%40t%2Fx@[::1]:8080");
  // A user name of spaces only attaches no credential.
  manager->setUsername("   ");
  EXPECT_EQ(manager->proxyUri(), "http://[::1]:8080");
  EXPECT_EQ(manager->credential(), std::nullopt);
  manager->setUsername("user");
  manager->setPassword("");
  EXPECT_EQ(manager->proxyUri(), "http://user:@[::1]:8080");
}

TEST_F(SnifferProxyManagerTest, StoredSettingsAreReadAtStartWithTheirDefaults) {
  {
    auto manager = makeManager();
    EXPECT_FALSE(manager->isEnabled.get());
    EXPECT_EQ(manager->proxyType.get(), SnifferProxyManager::ProxyType::socks5);
    EXPECT_EQ(manager->host.get(), "127.0.0.1");
    EXPECT_EQ(manager->portString.get(), "1080");
    EXPECT_EQ(manager->username.get(), "");
    EXPECT_EQ(target.applied, std::vector<std::string>{"system"});
  }
  const struct {
    double storedPort;
    const char* shown;
  } ports[] = {{70000, "70000"}, {0, "1080"}, {-5, "1080"}, {8080, "8080"}, {1e30, "1080"}};
  for (const auto& c : ports) {
    defaults.setNumber(SnifferProxyManager::portKey, c.storedPort);
    EXPECT_EQ(makeManager()->portString.get(), c.shown);
  }
  defaults.setBoolean(SnifferProxyManager::enabledKey, true);
  defaults.setString(SnifferProxyManager::typeKey, "HTTP / HTTPS");
  defaults.setString(SnifferProxyManager::hostKey, "");
  defaults.setString(SnifferProxyManager::usernameKey, "me");
  auto manager = makeManager();
  EXPECT_EQ(manager->proxyType.get(), SnifferProxyManager::ProxyType::http);
  EXPECT_EQ(manager->host.get(), "");
  EXPECT_EQ(manager->username.get(), "me");
  EXPECT_FALSE(manager->isEffective.get());

  defaults.setString(SnifferProxyManager::typeKey, "http");
  EXPECT_EQ(makeManager()->proxyType.get(), SnifferProxyManager::ProxyType::socks5);
}

TEST_F(SnifferProxyManagerTest, ChangesAreStoredAndAppliedWithAReloadWhileEnabled) {
  auto manager = makeManager();
  auto page = std::make_shared<FakeWebView>("https://site.example/");
  auto blank = std::make_shared<FakeWebView>("about:blank");
  auto empty = std::make_shared<FakeWebView>();
  for (const auto& view : {page, blank, empty, page}) manager->registerWebView(view);
  target.applied.clear();

  // While off: stored, not applied.
  manager->setHost("proxy.example");
  manager->setPortString(" 9050 ");
  manager->setProxyType(SnifferProxyManager::ProxyType::http);
  EXPECT_TRUE(target.applied.empty());
  EXPECT_TRUE(page->events.empty());
  EXPECT_EQ(defaults.string(SnifferProxyManager::hostKey), "proxy.example");
  EXPECT_EQ(defaults.integer(SnifferProxyManager::portKey), 9050);
  // Stored as an integer, never "9050.0".
  const std::string stored = readFile(directory / "defaults.json");
  EXPECT_NE(stored.find("\"NUVProxyPort\": 9050"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("9050."), std::string::npos) << stored;
  EXPECT_EQ(defaults.string(SnifferProxyManager::typeKey), "HTTP / HTTPS");

  manager->setEnabled(true);
  EXPECT_EQ(defaults.boolean(SnifferProxyManager::enabledKey), true);
  EXPECT_EQ(target.applied, std::vector<std::string>{"http://proxy.example:9050"});
  EXPECT_TRUE(manager->isEffective.get());
  EXPECT_EQ(page->events, std::vector<std::string>{"reload"});
  EXPECT_TRUE(blank->events.empty());
  EXPECT_TRUE(empty->events.empty());

  // Enabled but invalid: the system's settings, and the status says so.
  manager->setPortString("70000");
  EXPECT_EQ(defaults.integer(SnifferProxyManager::portKey), 70000);
  EXPECT_EQ(target.applied.back(), "system");
  EXPECT_FALSE(manager->isEffective.get());
  EXPECT_TRUE(manager->isEnabled.get());
  manager->setPortString("letters");
  EXPECT_EQ(defaults.integer(SnifferProxyManager::portKey), 1080);
  EXPECT_EQ(manager->portString.get(), "letters");
  EXPECT_EQ(target.applied.back(), "http://proxy.example:1080");
  manager->setHost("a@b");
  EXPECT_EQ(target.applied.back(), "system");

  // A preset: five assignments, each applied and reloading.
  page->events.clear();
  target.applied.clear();
  manager->setUsername("me");
  manager->setPassword("secret");
  manager->applyPreset(SnifferProxyManager::ProxyType::socks5, "127.0.0.1", 9050);
  EXPECT_EQ(target.applied.size(), 7u);
  EXPECT_EQ(target.applied.back(), "socks5://127.0.0.1:9050");
  EXPECT_EQ(page->events.size(), 7u);
  EXPECT_EQ(defaults.string(SnifferProxyManager::usernameKey), "");
  EXPECT_EQ(defaults.integer(SnifferProxyManager::portKey), 9050);
  scheduler.runPending();
  EXPECT_EQ(passwords.item, std::nullopt);
  EXPECT_EQ(passwords.calls.back(), "remove");

  manager->setEnabled(false);
  EXPECT_EQ(target.applied.back(), "system");
  EXPECT_EQ(page->events.back(), "reload");
  EXPECT_EQ(page->events.size(), 8u);
}

TEST_F(SnifferProxyManagerTest, PasswordWritesKeepTheirOrderAndNeverReachTheSettings) {
  passwords.item = "stored";
  auto manager = makeManager();
  EXPECT_EQ(manager->password.get(), "stored");
  for (const char* typed : {"a", "ab", "abc"}) manager->setPassword(typed);
  manager->finishPendingWrites();
  EXPECT_EQ(passwords.calls, (std::vector<std::string>{"read", "write a", "write ab", "write abc"}));
  EXPECT_EQ(passwords.item, "abc");
  EXPECT_FALSE(defaults.contains(SnifferProxyManager::legacyPasswordKey));
  EXPECT_EQ(readFile(defaults.file()).find("abc"), std::string::npos);
}

TEST_F(SnifferProxyManagerTest, APasswordTheKeyringRefusesStaysInTheOldSettingForTheNextStart) {
  defaults.setString(SnifferProxyManager::legacyPasswordKey, "s3:cr@t/x");
  defaults.setString(SnifferProxyManager::usernameKey, "me");
  defaults.setBoolean(SnifferProxyManager::enabledKey, true);
  passwords.refuses = true;
  auto manager = makeManager();
  EXPECT_EQ(defaults.string(SnifferProxyManager::legacyPasswordKey), "s3:cr@t/x");
  EXPECT_EQ(manager->password.get(), "s3:cr@t/x");
  EXPECT_EQ(manager->proxyUri(), "socks5://me:s3%3Acr%40t%2Fx@127.0.0.1:1080");
  // The first pages load before the keyring answered.
  EXPECT_EQ(target.applied.front(), "socks5://me:@127.0.0.1:1080");
  manager.reset();

  passwords.refuses = false;
  passwords.calls.clear();
  manager = makeManager();
  EXPECT_EQ(passwords.calls, (std::vector<std::string>{"write s3:cr@t/x", "read"}));
  EXPECT_FALSE(defaults.contains(SnifferProxyManager::legacyPasswordKey));
  EXPECT_EQ(manager->password.get(), "s3:cr@t/x");
}

TEST_F(SnifferProxyManagerTest, ThePasswordMovesIntoARealKeyringAndLeavesTheSettings) {
  PrivateKeyring keyring;
  ASSERT_TRUE(keyring.isReady());
  SecretProxyPasswordStore store;
  defaults.setString(SnifferProxyManager::legacyPasswordKey, "s3:cr@t/x");

  auto manager = makeManager(store);
  EXPECT_FALSE(defaults.contains(SnifferProxyManager::legacyPasswordKey));
  EXPECT_EQ(manager->password.get(), "s3:cr@t/x");
  EXPECT_EQ(keyringItem(), "s3:cr@t/x");

  for (const char* typed : {"n", "ne", "new"}) manager->setPassword(typed);
  manager->finishPendingWrites();
  EXPECT_EQ(keyringItem(), "new");
  EXPECT_EQ(makeManager(store)->password.get(), "new");

  manager->setPassword("");
  manager->finishPendingWrites();
  EXPECT_EQ(keyringItem(), std::nullopt);
  EXPECT_EQ(store.read(), std::nullopt);
  EXPECT_TRUE(store.remove());
}
