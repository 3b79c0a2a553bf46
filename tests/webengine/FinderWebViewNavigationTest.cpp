#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "webengine/FinderPage.h"

using namespace std::chrono_literals;

namespace {

TestHttpServer::Reply html(std::string body) { return {200, std::move(body), "text/html"}; }

std::string address(const TestHttpServer& server, const std::string& path) {
  return server.url(path).absoluteString();
}

// A port nothing listens on: a server's, once it has gone.
int closedPort() {
  TestHttpServer server;
  return server.port();
}

}  // namespace

// A page-supplied javascript: address loaded into the view from the outside
// would run in the page shown, with its rights. What the delegate sends back
// to be loaded here is loaded only when it is a web address.
TEST(FinderWebViewNavigationTest, APopUpOrNewWindowIsLoadedHereOnlyForWebAddresses) {
  TestHttpServer server;
  server.serve("/page.html",
               html("<!DOCTYPE html><title>Top</title><body>"
                    "<a id='script' target='_blank' href=\"javascript:fetch('/ran-from-link')\">script</a>"
                    "<a id='web' target='_blank' href='/from-link.html'>web</a>"));
  server.serve("/from-link.html", html("<!DOCTYPE html><title>From link</title>"));
  server.serve("/from-popup.html", html("<!DOCTYPE html><title>From pop-up</title>"));
  FinderPage page;
  page.delegate.popupAnswer = FinderPolicyAnswer::loadHere;
  page.delegate.navigationAnswer = [](const FinderNavigationAction& action) {
    return action.isNewWindow ? FinderPolicyAnswer::loadHere : FinderPolicyAnswer::use;
  };
  ASSERT_TRUE(page.load(address(server, "/page.html")));

  // Scripts run from here count as the user's own gesture, so the page may
  // open windows.
  page.evaluate("window.open(\"javascript:fetch('/ran-from-popup')\"); 0");
  page.evaluate("document.getElementById('script').click(); 0");
  ASSERT_EQ(page.delegate.popups, std::vector<std::string>{"javascript:fetch('/ran-from-popup')"}) << "still told";
  ASSERT_FALSE(page.delegate.actions.empty());
  EXPECT_EQ(page.delegate.actions.back().url, "javascript:fetch('/ran-from-link')");
  EXPECT_TRUE(page.delegate.actions.back().isNewWindow);
  EXPECT_EQ(page.delegate.actions.back().type, FinderNavigationType::linkClicked);

  // Web addresses asked for the same ways are loaded here; by the time the
  // second has loaded, a script address given before would have run.
  page.evaluate("window.open('/from-popup.html'); 0");
  ASSERT_TRUE(runMainLoopUntil([&] { return page.view().title() == "From pop-up"; }));
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  page.evaluate("document.getElementById('web').click(); 0");
  ASSERT_TRUE(runMainLoopUntil([&] { return page.view().title() == "From link"; }));
  EXPECT_EQ(server.requestCount("/ran-from-popup"), 0);
  EXPECT_EQ(server.requestCount("/ran-from-link"), 0);
}

TEST(FinderWebViewNavigationTest, AFailedLoadIsToldOnceWithItsReasonAndWithoutTheFinishThatFollows) {
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Page</title>"));
  server.serve("/slow.html", {200, "", "text/html", {}, true});
  FinderPage page;
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  ASSERT_TRUE(page.load(refused));
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  EXPECT_EQ(page.delegate.events, (std::vector<std::string>{
                                      "started", "finished", "started",
                                      "failed: Could not connect to 127.0.0.1: Connection refused", "started",
                                      "finished"}));

  // A load stopped (or replaced) is quiet.
  page.delegate.events.clear();
  page.view().loadRequest(address(server, "/slow.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/slow.html") == 1; }));
  page.view().stopLoading();
  page.view().loadRequest(address(server, "/page.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return page.delegate.events.size() == 4; }));
  EXPECT_EQ(page.delegate.events, (std::vector<std::string>{"started", "failed: (quiet)", "started", "finished"}));
}

TEST(FinderWebViewNavigationTest, TheAdBlockerFlagAndThePopUpGuardFollowTheFlagFromTheNextDocumentOn) {
  EXPECT_EQ(FinderWebView::adBlockerFlagScript(true), "window.__nuvAdBlockerEnabled = true;");
  EXPECT_EQ(FinderWebView::adBlockerFlagScript(false), "window.__nuvAdBlockerEnabled = false;");
  TestHttpServer server;
  // A large overlay link, and a small one that is left alone.
  server.serve("/page.html",
               html("<!DOCTYPE html><title>Ads</title><body>"
                    "<a id='overlay' href='/ad.html' style='position:fixed;top:0;left:0;width:300px;height:300px;"
                    "z-index:100'><span id='inner'>ad</span></a>"
                    "<a id='small' href='#' style='position:fixed;top:0;left:0;width:10px;height:10px;"
                    "z-index:1000'>x</a>"));
  FinderPage page(true);
  page.delegate.popupAnswer = FinderPolicyAnswer::ignore;
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  EXPECT_EQ(page.evaluate("window.__nuvAdBlockerEnabled"), "true");
  // Windows the page opens never become views (window.open answers null
  // either way); the guard keeps them from being asked for at all.
  page.evaluate("window.open('/popup.html'); 0");
  EXPECT_EQ(page.evaluate("document.getElementById('small').click(); !!document.getElementById('small')"), "true");
  EXPECT_EQ(page.evaluate("document.getElementById('inner').click(); !!document.getElementById('overlay')"), "false");
  EXPECT_TRUE(page.delegate.popups.empty());

  // The flag line the blocker runs changes this document; the swapped
  // script, the next one.
  page.view().setAdBlockerFlag(false);
  EXPECT_EQ(page.evaluate("window.__nuvAdBlockerEnabled"), "true");
  const int finished = page.delegate.finishedCount;
  page.view().reload();
  ASSERT_TRUE(runMainLoopUntil([&] { return page.delegate.finishedCount > finished; }));
  EXPECT_EQ(page.evaluate("window.__nuvAdBlockerEnabled"), "false");
  page.evaluate("window.open('/popup.html'); 0");
  EXPECT_EQ(page.delegate.popups, std::vector<std::string>{address(server, "/popup.html")});
  EXPECT_EQ(page.evaluate("document.getElementById('inner').click(); !!document.getElementById('overlay')"), "true");
}

TEST(FinderWebViewNavigationTest, AfterTheTakeDownThePageStillRunsButTheDelegateHearsNothing) {
  TestHttpServer server;
  // The page asks for a playlist on every tick and leaves for another page
  // after a while: messages, policies and loads, all unheard.
  server.serve("/page.html", html("<!DOCTYPE html><title>Ticking</title><script>"
                                  "var tick = 0; setInterval(function () {"
                                  "  tick += 1; fetch('/tick.m3u8?' + tick);"
                                  "  if (tick === 30) location.href = '/next.html';"
                                  "}, 20);</script>"));
  server.serve("/next.html", html("<!DOCTYPE html><title>Next</title>"));
  FinderPage page;
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  ASSERT_TRUE(runMainLoopUntil([&] { return !page.delegate.messages.empty(); }));
  page.view().takeDown();
  const int calls = page.delegate.calls;
  const int ticks = static_cast<int>(server.requests().size());
  ASSERT_TRUE(runMainLoopUntil([&] { return static_cast<int>(server.requests().size()) > ticks + 5; }));
  EXPECT_EQ(page.delegate.calls, calls);
  EXPECT_TRUE(page.view().isTakenDown());
}
