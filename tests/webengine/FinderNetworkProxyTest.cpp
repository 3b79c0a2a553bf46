#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "toolkit/FinderNetworkProxy.h"
#include "toolkit/WebViewHolder.h"
#include "webengine/FinderPage.h"
#include "webengine/LocalProxy.h"

using namespace std::chrono_literals;

namespace {

struct ProxyCase {
  const char* name;
  LocalProxy::Kind kind;
  std::optional<std::pair<std::string, std::string>> proxyUser;
  // "@PORT@" stands for the proxy's port.
  std::string uri;
  std::optional<std::string> username;
  std::optional<std::string> password;
  bool passes;
};

void PrintTo(const ProxyCase& c, std::ostream* out) { *out << c.name; }

std::string withPort(std::string uri, int port) {
  const auto at = uri.find("@PORT@");
  return uri.replace(at, 6, std::to_string(port));
}

class FinderNetworkProxyTest : public ::testing::TestWithParam<ProxyCase> {
protected:
  ~FinderNetworkProxyTest() override { FinderNetworkProxy::apply(std::nullopt); }
};

}  // namespace

// Connections kept open from before are not reused for a page once it is to
// go through a proxy, here one that is not there at all. The embedded
// players' views share the session, and so the proxy. Loads asked for right
// after a change go the new way.
TEST(FinderNetworkProxySwitchTest, OnceAProxyIsSetNoRequestReachesTheSiteDirectly) {
  TestHttpServer server;
  server.serve("/page.html", {200, "<!DOCTYPE html><title>Direct</title>", "text/html"});
  FinderPage page;
  ASSERT_TRUE(page.load(server.url("/page.html").absoluteString()));
  ASSERT_EQ(server.requestCount("/page.html"), 1);
  WebViewHolder player(WebViewHolder::Settings{});
  FinderNetworkProxy::apply(FinderNetworkProxy::Configuration{"http://127.0.0.1:" + std::to_string(closedPort()), {}, {}});
  player.loadRequest(server.url("/page.html"), {});
  ASSERT_TRUE(page.load(server.url("/page.html").absoluteString()));
  EXPECT_EQ(page.delegate.failedCount, 1) << ::testing::PrintToString(page.delegate.events);
  ASSERT_TRUE(runMainLoopUntil([&] { return player.finishedLoadCount() == 1; }));
  EXPECT_EQ(server.requestCount("/page.html"), 1);
  FinderNetworkProxy::apply(std::nullopt);
  player.loadRequest(server.url("/page.html"), {});
  ASSERT_TRUE(page.load(server.url("/page.html").absoluteString()));
  EXPECT_TRUE(runMainLoopUntil([&] { return server.requestCount("/page.html") == 3; }))
      << ::testing::PrintToString(page.delegate.events);
  EXPECT_EQ(page.delegate.failedCount, 1) << ::testing::PrintToString(page.delegate.events);
}

TEST_P(FinderNetworkProxyTest, APageGoesThroughTheProxyWhileSetAndDirectlyOnceCleared) {
  const auto& c = GetParam();
  TestHttpServer server;
  server.serve("/page.html", {200, "<!DOCTYPE html><title>Proxied</title>", "text/html"});
  const auto page = server.url("/page.html").absoluteString();
  LocalProxy proxy(c.kind, c.proxyUser);
  FinderPage tab;
  FinderNetworkProxy::apply(FinderNetworkProxy::Configuration{withPort(c.uri, proxy.port()), c.username, c.password});

  ASSERT_TRUE(tab.load(page));
  if (!c.passes) {
    // Refused once, and not asked again and again.
    EXPECT_EQ(server.requestCount("/page.html"), 0);
    return;
  }
  ASSERT_EQ(server.requestCount("/page.html"), 1);
  EXPECT_TRUE(runMainLoopUntil([&] { return tab.view().title() == "Proxied"; }));
  if (c.kind == LocalProxy::Kind::http) {
    EXPECT_TRUE(server.requests().back().header("Via").has_value());
  }

  // With the proxy gone the page cannot load; without the setting it loads
  // directly again.
  proxy.stop();
  ASSERT_TRUE(tab.load(page));
  EXPECT_EQ(server.requestCount("/page.html"), 1);
  FinderNetworkProxy::apply(std::nullopt);
  ASSERT_TRUE(tab.load(page));
  EXPECT_EQ(server.requestCount("/page.html"), 2) << ::testing::PrintToString(tab.delegate.events);
  EXPECT_FALSE(server.requests().back().header("Via").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, FinderNetworkProxyTest,
    ::testing::Values(
        ProxyCase{"Socks5", LocalProxy::Kind::socks5, std::nullopt, "socks5://127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"Socks5WithUser", LocalProxy::Kind::socks5, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "socks5://velmora:s3cret@127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"Socks5WrongPassword", LocalProxy::Kind::socks5, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "socks5://velmora:wrong@127.0.0.1:@PORT@", {}, {}, false},
        ProxyCase{"Http", LocalProxy::Kind::http, std::nullopt, "http://127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"HttpWithUserInAddress", LocalProxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://velmora:s3cret@127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"HttpAnsweredWhenAsked", LocalProxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://127.0.0.1:@PORT@", "velmora", "s3cret", true},
        ProxyCase{"HttpWrongPassword", LocalProxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://127.0.0.1:@PORT@", "velmora", "wrong", false},
        ProxyCase{"HttpWithoutAnswer", LocalProxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://127.0.0.1:@PORT@", {}, {}, false}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });
