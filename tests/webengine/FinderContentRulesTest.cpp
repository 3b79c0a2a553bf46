#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <glib.h>

#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "toolkit/FinderContentRules.h"
#include "webengine/FinderPage.h"

using namespace std::chrono_literals;

namespace {

// Compiles `json` and waits for WebKit's answer: none on success, else its reason.
std::optional<std::string> compile(const std::string& json) {
  bool answered = false;
  std::optional<std::string> error;
  FinderContentRules::shared().compile("VelmoraTestRules", json, [&](std::optional<std::string> reason) {
    error = std::move(reason);
    answered = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return answered; }, 30s));
  return error;
}

constexpr const char* blockAdsAndHideBanners = R"json([
  {"trigger": {"url-filter": ".*/pagead/.*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": ".*\\.m3u8"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": ".*"}, "action": {"type": "css-display-none", "selector": ".ad-banner"}}
])json";

}  // namespace

TEST(FinderContentRulesTest, ACompiledListBlocksAndHidesInEveryRegisteredViewWhileAttachedAndNotAfter) {
  TestHttpServer server;
  server.serve("/page.html", {200,
                              "<!DOCTYPE html><title>Ads</title><body><div class='ad-banner'>banner</div>"
                              "<img src='/pagead/ad.png'><img src='/pagead/clip.m3u8'>",
                              "text/html"});
  server.serve("/pagead/ad.png", {200, "png", "image/png"});
  server.serve("/pagead/clip.m3u8", {200, "#EXTM3U\n", "application/vnd.apple.mpegurl"});
  const auto page = server.url("/page.html").absoluteString();
  auto& rules = FinderContentRules::shared();

  // One bad rule (WebKit takes no disjunction) fails the whole list.
  const auto refused = compile(R"([{"trigger": {"url-filter": ".*(/a/|/b/).*"}, "action": {"type": "block"}}])");
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->empty());

  ASSERT_EQ(compile(blockAdsAndHideBanners), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(g_get_user_cache_dir()) / "velmora" /
                                            "content-filters"));
  FinderPage first;
  FinderPage second;
  rules.setAttached(true);
  rules.registerView(first.view());
  rules.registerView(second.view());
  rules.registerView(second.view());
  for (auto* tab : {&first, &second}) {
    ASSERT_TRUE(tab->load(page));
    EXPECT_EQ(tab->evaluate("getComputedStyle(document.querySelector('.ad-banner')).display"), "\"none\"");
  }
  EXPECT_EQ(server.requestCount("/pagead/ad.png"), 0);
  EXPECT_EQ(server.requestCount("/pagead/clip.m3u8"), 2) << "media addresses are never blocked";

  rules.setAttached(false);
  ASSERT_TRUE(first.load(page));
  EXPECT_EQ(first.evaluate("getComputedStyle(document.querySelector('.ad-banner')).display"), "\"block\"");
  EXPECT_EQ(server.requestCount("/pagead/ad.png"), 1);

  // A view that left is no longer served; the others are.
  rules.unregisterView(second.view());
  rules.setAttached(true);
  ASSERT_TRUE(first.load(page));
  ASSERT_TRUE(second.load(page));
  EXPECT_EQ(first.evaluate("getComputedStyle(document.querySelector('.ad-banner')).display"), "\"none\"");
  EXPECT_EQ(server.requestCount("/pagead/ad.png"), 2) << "only the view that left";
  rules.setAttached(false);
}
