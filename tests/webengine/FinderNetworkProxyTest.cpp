#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"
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

// A site on https://127.0.0.1 with a certificate made for this run, which
// nothing trusts unless told to.
class LocalHttpsSite {
public:
  LocalHttpsSite() {
    const auto certificateFile = folder_ / "certificate.pem";
    const auto keyFile = folder_ / "key.pem";
    const std::string certificatePath = certificateFile.string();
    const std::string keyPath = keyFile.string();
    const char* arguments[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                               "subjectAltName=IP:127.0.0.1", "-keyout", keyPath.c_str(), "-out",
                               certificatePath.c_str(), nullptr};
    gint status = 0;
    GErrorOwner error;
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(arguments), nullptr,
                             static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                      G_SPAWN_STDERR_TO_DEV_NULL),
                             nullptr, nullptr, nullptr, nullptr, &status, error.out()) &&
                g_spawn_check_wait_status(status, nullptr))
        << "openssl makes the certificate";
    certificate_ = GObjectPtr<GTlsCertificate>::adopt(
        g_tls_certificate_new_from_files(certificatePath.c_str(), keyPath.c_str(), error.out()));
    EXPECT_TRUE(certificate_) << (error ? error.get()->message : "");
    if (!certificate_) return;
    server_ = GObjectPtr<SoupServer>::adopt(soup_server_new("tls-certificate", certificate_.get(), nullptr));
    soup_server_add_handler(server_.get(), "/", &LocalHttpsSite::handle, this, nullptr);
    EXPECT_TRUE(soup_server_listen_local(server_.get(), 0,
                                         static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS |
                                                                              SOUP_SERVER_LISTEN_IPV4_ONLY),
                                         error.out()))
        << (error ? error.get()->message : "");
    GSList* uris = soup_server_get_uris(server_.get());
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LocalHttpsSite() {
    if (server_) soup_server_disconnect(server_.get());
  }

  GTlsCertificate* certificate() const { return certificate_.get(); }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  int requests = 0;

private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
    ++static_cast<LocalHttpsSite*>(self)->requests;
    static const char page[] = "<!DOCTYPE html><title>Tunnelled</title>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page, sizeof page - 1);
  }

  TemporaryDirectory folder_;
  GObjectPtr<GTlsCertificate> certificate_;
  GObjectPtr<SoupServer> server_;
  int port_ = 0;
};

// Has WebKit's default session, in this test's process only, take `site`'s
// certificate for 127.0.0.1. Velmora itself never makes such an exception:
// the call is looked up in the WebKit the finder's module has loaded.
bool trustInThisProcess(const LocalHttpsSite& site) {
  void* webKit = dlopen("libwebkitgtk-6.0.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (!webKit) return false;
  using DefaultSession = void* (*)();
  using AllowCertificate = void (*)(void*, GTlsCertificate*, const char*);
  const auto session = reinterpret_cast<DefaultSession>(dlsym(webKit, "webkit_network_session_get_default"));
  const auto allow =
      reinterpret_cast<AllowCertificate>(dlsym(webKit, "webkit_network_session_allow_tls_certificate_for_host"));
  if (session && allow) allow(session(), site.certificate(), "127.0.0.1");
  dlclose(webKit);
  return session && allow;
}

}  // namespace

// An https page goes through an HTTP proxy's tunnel (CONNECT), and with the
// proxy gone it does not load, nor go around it.
TEST(FinderNetworkProxyTunnelTest, AnHttpsPageGoesThroughAnHttpProxysTunnelAndFailsOnceTheProxyIsGone) {
  LocalHttpsSite site;
  ASSERT_NE(site.port(), 0);
  LocalProxy proxy(LocalProxy::Kind::http, std::nullopt);
  FinderPage tab;
  FinderNetworkProxy::apply(FinderNetworkProxy::Configuration{"http://127.0.0.1:" + std::to_string(proxy.port()), {}, {}});

  // The finder's own session refuses a certificate no authority signed.
  ASSERT_TRUE(tab.load(site.url("/page.html")));
  EXPECT_EQ(tab.delegate.failedCount, 1) << ::testing::PrintToString(tab.delegate.events);
  EXPECT_EQ(site.requests, 0);

  ASSERT_TRUE(trustInThisProcess(site));
  ASSERT_TRUE(tab.load(site.url("/page.html")));
  EXPECT_EQ(tab.delegate.failedCount, 1) << ::testing::PrintToString(tab.delegate.events);
  EXPECT_EQ(site.requests, 1);
  EXPECT_TRUE(runMainLoopUntil([&] { return tab.view().title() == "Tunnelled"; }));
  EXPECT_NE(proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(site.port())), std::string::npos) << proxy.log();

  proxy.stop();
  ASSERT_TRUE(tab.load(site.url("/page.html?again")));
  EXPECT_EQ(tab.delegate.failedCount, 2) << ::testing::PrintToString(tab.delegate.events);
  EXPECT_EQ(site.requests, 1);
  FinderNetworkProxy::apply(std::nullopt);
}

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
