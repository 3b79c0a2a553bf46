#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/window.h>

#include "V3E8Vadazoz/ui/SnifferTab.h"
#include "V3E8Vadazoz/ui/SnifferTabCoordinator.h"
#include "platform/ScopedConnection.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/FinderPageScript.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/FinderWebView.h"
#include "webengine/LocalProxy.h"

using namespace std::chrono_literals;

namespace {

struct Visits final : SnifferVisitRecorder {
  void recordVisit(const std::string& urlString, const std::optional<std::string>& title) override {
    visits.emplace_back(urlString, title.value_or(""));
  }
  std::vector<std::pair<std::string, std::string>> visits;
};

TestHttpServer::Reply html(std::string body) { return {200, std::move(body), "text/html"}; }

const TestHttpServer::Reply playlist{200, "#EXTM3U\n", "application/vnd.apple.mpegurl"};

// The same server under a second name: a frame from there is of another site.
std::string otherOrigin(const TestHttpServer& server, const std::string& path) {
  return "http://localhost:" + std::to_string(server.port()) + path;
}

std::string address(const TestHttpServer& server, const std::string& path) {
  return server.url(path).absoluteString();
}

// A finder tab in a window of its own, on the process's ad blocker and proxy.
class ShownTab {
public:
  ShownTab() : tab_(std::make_unique<SnifferTab>(Scheduler::main(), recorder)) {
    window_.set_default_size(640, 480);
    window_.set_child(tab_->webView());
    window_.present();
  }
  ~ShownTab() {
    close();
    window_.destroy();
  }

  SnifferTab& tab() { return *tab_; }
  SnifferManager& manager() { return tab_->manager(); }
  void close() {
    if (!tab_) return;
    window_.unset_child();
    tab_.reset();
  }

  // Waits until the manager saw the load of `url` end with its visit.
  bool visited(const std::string& url) {
    return runMainLoopUntil([&] {
      return !recorder.visits.empty() && recorder.visits.back().first == url && !manager().isLoading.get();
    }, 20s);
  }

  // Opens `url` and waits until the manager saw its load end: its visit, or
  // its failure.
  bool open(const std::string& url) {
    const auto parsed = Url::parse(url);
    if (!parsed) return false;
    const std::size_t visits = recorder.visits.size();
    manager().navigate(*parsed);
    return runMainLoopUntil([&] {
      if (recorder.visits.size() <= visits || manager().isLoading.get()) return false;
      return recorder.visits.back().first == url || manager().errorMessage.get().has_value();
    }, 20s);
  }

  // Runs `script` in the page (a gesture of the user's own) and waits for it.
  std::optional<std::string> evaluate(const std::string& script) {
    return pageScriptValue(tab_->webView(), script);
  }

  // The listed stream for `url`, if any.
  const DetectedStream* stream(const std::string& url) {
    for (const auto& stream : tab_->networkMonitor().streams()) {
      if (stream.url.absoluteString() == url) return &stream;
    }
    return nullptr;
  }
  bool lists(const std::string& url) { return stream(url) != nullptr; }

  Visits recorder;

private:
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();
  Gtk::Window window_;
  std::unique_ptr<SnifferTab> tab_;
};

void setBlocking(bool enabled) {
  auto& blocker = SnifferWebServices::shared().adBlocker();
  blocker.setEnabled(enabled);
  ASSERT_TRUE(runMainLoopUntil([&] { return blocker.compiledRuleList() != nullptr; }, 30s)) << "the rules compile";
}

}  // namespace

TEST(SnifferTabTest, APagesPlaylistRequestsAreListedWithTheNamesThePageGivesAndOnlyForWebAddresses) {
  setBlocking(true);
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Main page</title><body>"
                                  "<ul><li id='episode'>Episode One</li></ul>"
                                  "<iframe src='" + otherOrigin(server, "/frame.html") + "'></iframe><script>"
                                  "fetch('/main/fetch.m3u8');"
                                  "var request = new XMLHttpRequest(); request.open('GET', '/main/unsent.m3u8');"
                                  "</script>"));
  server.serve("/frame.html", html("<!DOCTYPE html><title>Frame page</title><script>"
                                   "fetch('/frame/fetch.m3u8');</script>"));
  for (const char* path : {"/main/fetch.m3u8", "/frame/fetch.m3u8", "/main/first.m3u8", "/main/second.m3u8"}) {
    server.serve(path, playlist);
  }
  ShownTab shown;
  ASSERT_TRUE(shown.open(address(server, "/page.html")));
  const std::pair<std::string, const char*> named[] = {
      {address(server, "/main/fetch.m3u8"), "Main page"},
      {address(server, "/main/unsent.m3u8"), "Main page"},
      {otherOrigin(server, "/frame/fetch.m3u8"), "Frame page"},
  };
  for (const auto& [url, name] : named) {
    SCOPED_TRACE(url);
    ASSERT_TRUE(runMainLoopUntil([&, url = url] { return shown.lists(url); }, 20s));
    EXPECT_EQ(shown.stream(url)->displayName, name);
  }

  // What follows a click on a named item carries the item's name, and the
  // next stream under that name is taken as the same one.
  shown.evaluate("document.getElementById('episode').click(); fetch('/main/first.m3u8'); 0");
  const auto first = address(server, "/main/first.m3u8");
  ASSERT_TRUE(runMainLoopUntil([&] { return shown.lists(first); }));
  EXPECT_EQ(shown.stream(first)->displayName, "Episode One");
  const std::size_t listed = shown.tab().networkMonitor().streams().size();

  // A blank title gives the page's; only web addresses of sane length count.
  // These are posted once the page's script has seen both fetches end (it
  // reports a finished request again), so they come after those reports.
  const std::string port = std::to_string(server.port());
  const std::string untitled = "http://127.0.0.1:" + port + "/posted/untitled.m3u8";
  shown.evaluate("var ended = {};"
                 "new PerformanceObserver(function (list, observer) {"
                 "  list.getEntries().forEach(function (entry) { ended[new URL(entry.name).pathname] = true; });"
                 "  if (!ended['/main/first.m3u8'] || !ended['/main/second.m3u8']) return;"
                 "  observer.disconnect();"
                 "  var post = window.webkit.messageHandlers.v3e8VadazozResource;"
                 "  post.postMessage('file:///tmp/local.m3u8');"
                 "  post.postMessage({url: 'data:video/mp4,clip.m3u8', title: 'Data'});"
                 "  post.postMessage({url: 'edl://clip.m3u8'});"
                 "  post.postMessage('http://127.0.0.1/" + std::string(8 * 1024, 'a') + ".m3u8');"
                 "  post.postMessage({url: '" + untitled + "', title: '  '});"
                 "}).observe({type: 'resource', buffered: true});"
                 "fetch('/main/second.m3u8'); 0");
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/main/second.m3u8") == 1; }));
  ASSERT_TRUE(runMainLoopUntil([&] { return shown.lists(untitled); }));
  EXPECT_EQ(shown.stream(untitled)->displayName, "Main page");

  std::vector<std::string> addresses;
  for (const auto& stream : shown.tab().networkMonitor().streams()) addresses.push_back(stream.url.absoluteString());
  EXPECT_EQ(listed + 1, addresses.size()) << "the second stream joined the first";
  EXPECT_EQ(addresses.front(), untitled);
  EXPECT_EQ(addresses[1], first);
  EXPECT_EQ(addresses.size(), 5u);
}

// A page that asks for thousands of playlists at once has them all listed,
// in the order asked, in a few changes of the list, none of them taking in
// more than a turn's share.
TEST(SnifferTabTest, APageAskingForThousandsOfPlaylistsHasThemListedInFewChanges) {
  constexpr int count = 3000;
  TestHttpServer server;
  server.serve("/many.html", html("<!DOCTYPE html><title>Many</title><script>"
                                  "for (var i = 0; i < " + std::to_string(count) + "; ++i)"
                                  " new XMLHttpRequest().open('GET', '/many/' + i + '.m3u8');</script>"));
  ShownTab shown;
  SnifferNetworkMonitor& monitor = shown.tab().networkMonitor();
  std::size_t changes = 0;
  std::size_t largestStep = 0;
  std::size_t listed = 0;
  ScopedConnection watch = monitor.signalStreamsChanged().connect([&](const SnifferNetworkMonitor::StreamsChange&) {
    ++changes;
    largestStep = std::max(largestStep, monitor.streams().size() - listed);
    listed = monitor.streams().size();
  });
  ASSERT_TRUE(shown.open(address(server, "/many.html")));
  ASSERT_TRUE(runMainLoopUntil([&] { return monitor.streams().size() == count; }, 30s)) << monitor.streams().size();
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(monitor.streams()[count - 1 - i].url.absoluteString(), address(server, "/many/" + std::to_string(i) + ".m3u8"));
  }
  // One change per report would be `count`; how many reports share a turn
  // depends on how fast the web process sends them.
  EXPECT_LT(changes, static_cast<std::size_t>(count / 3));
  EXPECT_LE(largestStep, SnifferTabCoordinator::reportsPerTurn);
}

TEST(SnifferTabTest, APlaylistOpenedAsThePageIsListedFromItsResponse) {
  TestHttpServer server;
  // No playlist suffix: only the type tells.
  server.serve("/list", {200, "#EXTM3U\n", "application/X-MPEGURL; charset=utf-8"});
  server.serve("/live.m3u8", playlist);
  ShownTab shown;
  for (const char* path : {"/list", "/live.m3u8"}) {
    SCOPED_TRACE(path);
    const auto url = address(server, path);
    ASSERT_TRUE(shown.open(url));
    EXPECT_TRUE(runMainLoopUntil([&] { return shown.lists(url); }));
  }
  EXPECT_EQ(shown.tab().networkMonitor().streams().size(), 2u);
}

TEST(SnifferTabTest, AFailedLoadSetsTheErrorOnceAndIsRecordedAsAVisitAndACancelledOneOnlyAsAVisit) {
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Page</title>"));
  server.serve("/slow.html", {200, "", "text/html", {}, true});
  ShownTab shown;
  auto& manager = shown.manager();
  std::vector<std::optional<std::string>> errors;
  manager.errorMessage.signalChanged().connect(
      [&](const std::optional<std::string>&, const std::optional<std::string>& now) { errors.push_back(now); });
  const auto page = address(server, "/page.html");
  ASSERT_TRUE(shown.open(page));
  ASSERT_EQ(shown.recorder.visits, (std::vector<std::pair<std::string, std::string>>{{page, "Page"}}));

  const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  ASSERT_TRUE(shown.open(refused));
  // A round trip through the page: WebKit's finish after the failure had its turn.
  shown.evaluate("0");
  drainMainLoop();
  const std::string reason = "Could not connect to 127.0.0.1: Connection refused";
  EXPECT_EQ(manager.errorMessage.get(), reason);
  EXPECT_EQ(errors, (std::vector<std::optional<std::string>>{reason}));
  ASSERT_EQ(shown.recorder.visits.size(), 2u) << "one visit for the failure, none for the finish after it";
  EXPECT_EQ(shown.recorder.visits[1], (std::pair<std::string, std::string>{shown.tab().webView().address(), "Page"}));

  // A stopped load tells no one, but it is a visit too.
  errors.clear();
  manager.navigate(*Url::parse(address(server, "/slow.html")));
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/slow.html") == 1 && manager.isLoading.get(); }));
  shown.tab().webView().stopLoading();
  ASSERT_TRUE(runMainLoopUntil([&] { return shown.recorder.visits.size() == 3; }));
  shown.evaluate("0");
  drainMainLoop();
  EXPECT_EQ(manager.errorMessage.get(), std::nullopt);
  EXPECT_EQ(errors, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_FALSE(manager.isLoading.get());
}

TEST(SnifferTabTest, SwitchingTheBlockerReloadsThePageWithTheNewFlagAndItsRulesOnOrOff) {
  setBlocking(true);
  auto& blocker = SnifferWebServices::shared().adBlocker();
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Ads</title><body>"
                                  "<img src='/pagead/ad.png'><div id='banner' class='ad-banner'>banner</div><script>"
                                  "fetch('/flag-' + window.__nuvAdBlockerEnabled);"
                                  "fetch('/pagead/live.m3u8');</script>"));
  server.serve("/pagead/ad.png", {200, "not really a picture", "image/png"});
  server.serve("/pagead/live.m3u8", playlist);
  for (const char* path : {"/flag-true", "/flag-false"}) server.serve(path, {200, "", "text/plain"});
  ShownTab shown;
  ASSERT_TRUE(shown.open(address(server, "/page.html")));
  const auto bannerShown = [&] {
    return shown.evaluate("getComputedStyle(document.getElementById('banner')).display") != "\"none\"";
  };
  const auto media = address(server, "/pagead/live.m3u8");
  struct Step {
    bool blocking;
    int trueFlags;
    int falseFlags;
    int adRequests;
  };
  // On, off, on again: each switch reloads the page once.
  for (const Step& step : {Step{true, 1, 0, 0}, Step{false, 1, 1, 1}, Step{true, 2, 1, 1}}) {
    SCOPED_TRACE(step.blocking ? "on" : "off");
    blocker.setEnabled(step.blocking);
    ASSERT_TRUE(runMainLoopUntil([&] {
      return server.requestCount("/flag-true") == step.trueFlags && server.requestCount("/flag-false") == step.falseFlags;
    }, 20s));
    ASSERT_TRUE(runMainLoopUntil([&] { return !shown.manager().isLoading.get(); }));
    EXPECT_EQ(server.requestCount("/pagead/ad.png"), step.adRequests);
    EXPECT_EQ(bannerShown(), !step.blocking);
    // Media is never blocked, whatever its address.
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return server.requestCount("/pagead/live.m3u8") == step.trueFlags + step.falseFlags; }));
    EXPECT_TRUE(shown.lists(media));
  }
  EXPECT_EQ(server.requestCount("/page.html"), 3);
}

// Links and windows a page opens, answered by the tab's policy: a script
// address never runs in the page, whatever asks for it.
TEST(SnifferTabTest, PopUpsAndLinksFollowTheBlockerAndAScriptAddressNeverRuns) {
  TestHttpServer server;
  const std::string cross = otherOrigin(server, "/cross.html");
  server.serve("/page.html",
               html("<!DOCTYPE html><title>Top</title><body>"
                    "<a id='script' target='_blank' href=\"javascript:fetch('/ran-from-link')\">script</a>"
                    "<a id='same' target='_blank' href='/from-link.html'>same</a>"
                    "<a id='cross' target='_blank' href='" + cross + "'>cross</a>"
                    "<a id='jump' href='" + otherOrigin(server, "/jump.html?aff=1") + "'>jump</a>"
                    "<a id='plain' href='" + otherOrigin(server, "/plain.html") + "'>plain</a>"));
  for (const char* path : {"/from-link.html", "/from-popup.html", "/cross.html", "/jump.html", "/plain.html"}) {
    server.serve(path, html(std::string("<!DOCTYPE html><title>") + path + "</title>"));
  }
  ShownTab shown;
  const auto page = address(server, "/page.html");

  // Off: every new window of a web address opens here, a pop-up's reported at once.
  setBlocking(false);
  ASSERT_TRUE(shown.open(page));
  shown.evaluate("document.getElementById('cross').click(); 0");
  ASSERT_TRUE(shown.visited(cross));
  ASSERT_TRUE(shown.open(page));
  shown.evaluate("window.open(\"javascript:fetch('/ran-from-popup')\"); 0");
  shown.evaluate("document.getElementById('script').click(); 0");
  const auto popup = address(server, "/from-popup.html?stream=live.m3u8");
  shown.evaluate("window.open('" + popup + "'); 0");
  EXPECT_TRUE(shown.lists(popup)) << "told before it loads";
  ASSERT_TRUE(shown.visited(popup));
  ASSERT_TRUE(shown.open(page));

  // On: no pop-up at all; a new window opens here only for the same site; a
  // link to another site is followed unless it looks like an ad's jump.
  const std::size_t visits = shown.recorder.visits.size();
  setBlocking(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return shown.recorder.visits.size() > visits && !shown.manager().isLoading.get(); }))
      << "the switch reloads the page";
  ASSERT_TRUE(shown.open(page));
  EXPECT_EQ(shown.evaluate("window.open('/from-popup.html') === null"), "true");
  shown.evaluate("document.getElementById('script').click(); document.getElementById('cross').click(); 0");
  shown.evaluate("document.getElementById('same').click(); 0");
  ASSERT_TRUE(shown.visited(address(server, "/from-link.html")));
  ASSERT_TRUE(shown.open(page));
  shown.evaluate("document.getElementById('jump').click(); 0");
  shown.evaluate("document.getElementById('plain').click(); 0");
  ASSERT_TRUE(shown.visited(otherOrigin(server, "/plain.html")));

  EXPECT_EQ(server.requestCount("/ran-from-popup"), 0);
  EXPECT_EQ(server.requestCount("/ran-from-link"), 0);
  EXPECT_EQ(server.requestCount("/from-popup.html"), 1);
  EXPECT_EQ(server.requestCount("/cross.html"), 1);
  EXPECT_EQ(server.requestCount("/jump.html"), 0);
}

TEST(SnifferTabTest, ATabTakenDownHearsNothingMoreAndIsLeftAloneByTheBlockerAndTheProxy) {
  TestHttpServer server;
  // Playlists asked for on every tick, then another page: reports, policies
  // and loads that must all go unheard.
  server.serve("/page.html", html("<!DOCTYPE html><title>Ticking</title><script>var n = 0;"
                                  "var timer = setInterval(function () { n += 1; fetch('/tick-' + n + '.m3u8');"
                                  "  if (n === 25) { clearInterval(timer); location.href = '/next.html'; } }, 20);"
                                  "</script>"));
  server.serve("/next.html", html("<!DOCTYPE html><title>Next</title>"));
  ShownTab shown;
  ASSERT_TRUE(shown.open(address(server, "/page.html")));
  auto& tab = shown.tab();
  ASSERT_TRUE(runMainLoopUntil([&] { return !tab.networkMonitor().streams().empty(); }));
  tab.takeDown();
  drainMainLoop();
  const std::size_t streams = tab.networkMonitor().streams().size();
  const std::size_t visits = shown.recorder.visits.size();
  const std::string shownAddress = tab.manager().address.get();

  auto& services = SnifferWebServices::shared();
  services.adBlocker().setEnabled(!services.adBlocker().isEnabled.get());
  services.proxy().setEnabled(false);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/next.html") == 1; }, 20s)) << "the page runs on";
  shown.evaluate("0");
  drainMainLoop();
  EXPECT_EQ(server.requestCount("/page.html"), 1) << "not reloaded";
  EXPECT_EQ(tab.networkMonitor().streams().size(), streams);
  EXPECT_EQ(shown.recorder.visits.size(), visits);
  EXPECT_EQ(tab.manager().address.get(), shownAddress);

  // Closing the tab with reports of its page still queued drops them.
  shown.close();
  drainMainLoop();
}

// The proxy applies to the tab's pages, reloaded at each change: through a
// real SOCKS5 proxy, never directly (a connection kept open from before
// included), and failing once the proxy is gone.
TEST(SnifferTabTest, TheProxysChangesReloadTheTabThroughTheProxyAndNeverDirectly) {
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Proxied</title>"));
  auto& proxy = SnifferWebServices::shared().proxy();
  proxy.setEnabled(false);
  proxy.setProxyType(SnifferProxyManager::ProxyType::socks5);
  proxy.setHost("127.0.0.1");
  proxy.setPortString(std::to_string(closedPort()));
  ShownTab shown;
  auto& manager = shown.manager();
  ASSERT_TRUE(shown.open(address(server, "/page.html")));
  ASSERT_EQ(server.requestCount("/page.html"), 1);

  const auto reloaded = [&](std::size_t visits) {
    return runMainLoopUntil([&] { return shown.recorder.visits.size() > visits && !manager.isLoading.get(); }, 20s);
  };
  std::size_t visits = shown.recorder.visits.size();
  proxy.setEnabled(true);
  ASSERT_TRUE(reloaded(visits));
  EXPECT_TRUE(proxy.isEffective.get());
  EXPECT_TRUE(manager.errorMessage.get().has_value()) << "no proxy there";
  EXPECT_EQ(server.requestCount("/page.html"), 1);

  LocalProxy socks(LocalProxy::Kind::socks5, std::nullopt);
  visits = shown.recorder.visits.size();
  proxy.setPortString(std::to_string(socks.port()));
  ASSERT_TRUE(reloaded(visits));
  EXPECT_EQ(manager.errorMessage.get(), std::nullopt);
  EXPECT_EQ(server.requestCount("/page.html"), 2);

  socks.stop();
  visits = shown.recorder.visits.size();
  manager.reload();
  ASSERT_TRUE(reloaded(visits));
  EXPECT_TRUE(manager.errorMessage.get().has_value());
  EXPECT_EQ(server.requestCount("/page.html"), 2);

  visits = shown.recorder.visits.size();
  proxy.setEnabled(false);
  ASSERT_TRUE(reloaded(visits));
  EXPECT_EQ(manager.errorMessage.get(), std::nullopt);
  EXPECT_EQ(server.requestCount("/page.html"), 3);
}

