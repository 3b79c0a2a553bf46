#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/ChildProcess.h"
#include "toolkit/FinderNetworkProxy.h"
#include "toolkit/WebViewHolder.h"
#include "webengine/FinderPage.h"

using namespace std::chrono_literals;

namespace {

// A port nothing listens on: a server's, once it has gone.
int closedPort() {
  TestHttpServer server;
  return server.port();
}

bool isListening(int port) {
  const GObjectPtr<GSocketClient> client = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
  auto* connection = g_socket_client_connect_to_host(client.get(), "127.0.0.1", static_cast<guint16>(port), nullptr,
                                                     nullptr);
  if (!connection) return false;
  g_object_unref(connection);
  return true;
}

// A real proxy on 127.0.0.1, from the distribution's packages.
class Proxy {
public:
  enum class Kind { socks5, http };

  Proxy(Kind kind, const std::optional<std::pair<std::string, std::string>>& user) : port_(closedPort()) {
    std::vector<std::string> arguments;
    if (kind == Kind::socks5) {
      arguments = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
      if (user) arguments.insert(arguments.end(), {"-u", user->first, "-P", user->second});
    } else {
      std::string config = "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nTimeout 30\nLogLevel Critical\n";
      if (user) config += "BasicAuth " + user->first + " " + user->second + "\n";
      writeFile(folder_ / "tinyproxy.conf", config);
      arguments = {"tinyproxy", "-d", "-c", (folder_ / "tinyproxy.conf").string()};
    }
    process_ = std::make_unique<ChildProcess>(arguments);
    EXPECT_TRUE(process_->started()) << arguments.front();
    EXPECT_TRUE(runMainLoopUntil([&] { return isListening(port_); })) << arguments.front() << " listens";
  }

  int port() const { return port_; }
  void stop() { process_.reset(); }

private:
  TemporaryDirectory folder_;
  int port_;
  std::unique_ptr<ChildProcess> process_;
};

struct ProxyCase {
  const char* name;
  Proxy::Kind kind;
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
  Proxy proxy(c.kind, c.proxyUser);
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
  if (c.kind == Proxy::Kind::http) {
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
        ProxyCase{"Socks5", Proxy::Kind::socks5, std::nullopt, "socks5://127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"Socks5WithUser", Proxy::Kind::socks5, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "socks5://velmora:s3cret@127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"Socks5WrongPassword", Proxy::Kind::socks5, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "socks5://velmora:wrong@127.0.0.1:@PORT@", {}, {}, false},
        ProxyCase{"Http", Proxy::Kind::http, std::nullopt, "http://127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"HttpWithUserInAddress", Proxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://velmora:s3cret@127.0.0.1:@PORT@", {}, {}, true},
        ProxyCase{"HttpAnsweredWhenAsked", Proxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://127.0.0.1:@PORT@", "velmora", "s3cret", true},
        ProxyCase{"HttpWrongPassword", Proxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://127.0.0.1:@PORT@", "velmora", "wrong", false},
        ProxyCase{"HttpWithoutAnswer", Proxy::Kind::http, std::pair<std::string, std::string>{"velmora", "s3cret"},
                  "http://127.0.0.1:@PORT@", {}, {}, false}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });
