/*
 * Loads small pages from a local HTTP server into the finder's web view and checks what its
 * delegate is told: which playlist addresses a page asked for, with what title and selection,
 * which responses the page itself brought, and when the engine's library was loaded. A test serves
 * its pages first, loads one through FinderPage, then runs the main loop until the awaited report
 * is there, because reports arrive after the page or script has moved on. The state shared between
 * steps is page.delegate, so the tests that count messages or responses clear that list before
 * each case.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Scheduler.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "webengine/FinderPage.h"

using namespace std::chrono_literals;

namespace {

const TestHttpServer::Reply playlist{200, "#EXTM3U\n", "application/vnd.apple.mpegurl"};

TestHttpServer::Reply html(std::string body) { return {200, std::move(body), "text/html"}; }

// The same server under a second name: a frame from there is of another site.
std::string otherOrigin(const TestHttpServer& server, const std::string& path) {
  return "http://localhost:" + std::to_string(server.port()) + path;
}

// Pages ask with relative paths such as /main/fetch.m3u8, while the delegate is expected to
// receive absolute addresses, so expectations are built here.
std::string address(const TestHttpServer& server, const std::string& path) {
  return server.url(path).absoluteString();
}

}  // namespace

TEST(FinderWebViewTest, EveryWayAPageAsksForAPlaylistIsReportedFromTheMainFrameAndAFrameOfAnotherSite) {
  TestHttpServer server;
  // Needed before the page is served, because the page's markup embeds this address with the
  // server's port.
  const std::string frame = otherOrigin(server, "/frame.html");
  // Each element or script line asks in a way of its own: image, video, frame, fetch by string,
  // fetch by Request, a request opened but not sent, and play(). The empty catch handlers keep a
  // refused play() from becoming an unhandled rejection. The two list items are there for the
  // clicks further down.
  server.serve("/page.html", html("<!DOCTYPE html><title>Main page</title><body>"
                                  "<ul><li id='episode'>  Episode\n  One </li><li id='short'>A</li></ul>"
                                  "<img src='/main/image.m3u8?size=1'>"
                                  "<video id='player' src='/main/video.m3u8'></video>"
                                  "<iframe src='" + frame + "'></iframe><script>"
                                  "fetch('/main/fetch.m3u8');"
                                  "fetch(new Request('/main/request.m3u8#part'));"
                                  "var request = new XMLHttpRequest(); request.open('GET', '/main/unsent.m3u8');"
                                  "document.getElementById('player').play().catch(function () {});"
                                  // No resource a page loads for itself: only the play event tells of it.
                                  "var inline = document.createElement('video'); inline.src = 'data:video/mp4,clip.m3u8';"
                                  "document.body.appendChild(inline); inline.play().catch(function () {});"
                                  "fetch('/main/not-a-playlist.json');"
                                  "</script>"));
  // The relative path resolves against the frame's own address, so this request goes to localhost
  // and not to the main page's host.
  server.serve("/frame.html", html("<!DOCTYPE html><title>Frame page</title><script>"
                                   "fetch('/frame/fetch.m3u8');</script>"));
  for (const char* path : {"/main/image.m3u8", "/main/video.m3u8", "/main/fetch.m3u8", "/main/request.m3u8",
                           "/frame/fetch.m3u8", "/main/after-click.m3u8", "/main/after-short.m3u8"}) {
    server.serve(path, playlist);
  }
  FinderPage page;
  ASSERT_TRUE(page.load(address(server, "/page.html")));

  // Query and fragment are part of the reported address: "#part" is expected here although a
  // browser does not send a fragment to the server.
  const std::string expected[] = {
      address(server, "/main/fetch.m3u8"),  address(server, "/main/request.m3u8#part"),
      address(server, "/main/unsent.m3u8"), address(server, "/main/image.m3u8?size=1"),
      address(server, "/main/video.m3u8"),  otherOrigin(server, "/frame/fetch.m3u8"),
      "data:video/mp4,clip.m3u8",
  };
  for (const auto& url : expected) {
    SCOPED_TRACE(url);
    // Each address waits for its own message, so the order in which the reports arrive does not
    // matter.
    ASSERT_TRUE(runMainLoopUntil([&] { return page.delegate.hasMessageFor(url); }, 20s));
    const auto* message = page.delegate.messageFor(url);
    // The host name tells which document asked, because only otherOrigin() writes localhost into
    // an address.
    const bool inFrame = url.find("localhost") != std::string::npos;
    EXPECT_EQ(message->title, inFrame ? "Frame page" : "Main page");
    EXPECT_FALSE(message->selected);
  }
  // An absent report cannot be waited for, so this is checked only after the expected ones have
  // all arrived.
  EXPECT_FALSE(page.delegate.hasMessageFor(address(server, "/main/not-a-playlist.json")));
  EXPECT_EQ(server.requestCount("/main/unsent.m3u8"), 0) << "opened, never sent";

  // A clicked item's readable name goes with what is asked for after it; a
  // one-letter name is not remembered.
  page.evaluate("document.getElementById('episode').click(); fetch('/main/after-click.m3u8');"
                "document.getElementById('short').click(); fetch('/main/after-short.m3u8'); 0");
  for (const char* path : {"/main/after-click.m3u8", "/main/after-short.m3u8"}) {
    SCOPED_TRACE(path);
    const auto url = address(server, path);
    ASSERT_TRUE(runMainLoopUntil([&] { return page.delegate.hasMessageFor(url); }));
    // The item's text is "  Episode\n  One ", so the outer whitespace is cut and the inner run
    // becomes one space. The second address expects the same title, because the click on "A"
    // leaves the remembered name in place.
    EXPECT_EQ(page.delegate.messageFor(url)->title, "Episode One");
    EXPECT_TRUE(page.delegate.messageFor(url)->selected);
  }

  // Every request names the finder after WebKit's own user agent.
  for (const auto& request : server.requests()) {
    // A request without the header gives an empty string, which fails the check below and names
    // the path.
    const auto agent = request.header("User-Agent").value_or("");
    EXPECT_TRUE(agent.ends_with(" NUVV3E8Vadazoz/1.0")) << request.path << ": " << agent;
  }
}

TEST(FinderWebViewTest, WhatAPagePostsToTheHandlerIsDecodedOrDropped) {
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Posting</title>"));
  FinderPage page;
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  struct Case {
    const char* name;
    // JavaScript source pasted into the script as it stands, so a string case carries its own
    // quotes.
    std::string posted;
    // Empty when the posted value must be dropped.
    std::optional<FinderResourceMessage> received;
  };
  // Without its quotes the address has 17 + 8192 + 5 = 8214 characters.
  const std::string longAddress = "'http://127.0.0.1/" + std::string(8 * 1024, 'a') + ".m3u8'";
  // A wrong type in a side field costs only that field: title 7 counts as no title and selected
  // 'yes' as false. A wrong or empty address drops the whole message. A posted title keeps its
  // outer spaces, unlike the name of a clicked item.
  const Case cases[] = {
      {"BareAddress", "'http://127.0.0.1/bare.m3u8'", FinderResourceMessage{"http://127.0.0.1/bare.m3u8", {}, false}},
      {"Record", "{url: 'http://127.0.0.1/r.m3u8', title: ' Named ', selected: true}",
       FinderResourceMessage{"http://127.0.0.1/r.m3u8", " Named ", true}},
      {"OddFields", "{url: 'http://127.0.0.1/odd.m3u8', title: 7, selected: 'yes'}",
       FinderResourceMessage{"http://127.0.0.1/odd.m3u8", {}, false}},
      {"NumberAddress", "{url: 5}", std::nullopt},
      {"Number", "42", std::nullopt},
      {"EmptyAddress", "''", std::nullopt},
      {"Array", "['http://127.0.0.1/list.m3u8']", std::nullopt},
      {"TooLong", longAddress, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.delegate.messages.clear();
    // A well-formed message after each case shows that the case's own had its chance.
    page.evaluate("var post = window.webkit.messageHandlers.v3e8VadazozResource;"
                  "post.postMessage(" + c.posted + "); post.postMessage('http://127.0.0.1/end.m3u8'); 0");
    ASSERT_TRUE(runMainLoopUntil([&] { return page.delegate.hasMessageFor("http://127.0.0.1/end.m3u8"); }));
    // The end message is counted too: two means the case got through, one that it was dropped.
    // This has to hold before front() can be taken as the case's own message.
    ASSERT_EQ(page.delegate.messages.size(), c.received ? 2u : 1u);
    if (!c.received) continue;
    const auto& message = page.delegate.messages.front();
    EXPECT_EQ(message.url, c.received->url);
    EXPECT_EQ(message.title, c.received->title);
    EXPECT_EQ(message.selected, c.received->selected);
  }
}

TEST(FinderWebViewTest, APlaylistShownAsThePageReachesTheResponseDelegateWithItsType) {
  TestHttpServer server;
  server.serve("/live.m3u8", playlist);
  // The path has no playlist suffix, so only the type tells what it is. The delegate is expected
  // to get that type with its capitals kept and "; charset=utf-8" removed.
  server.serve("/list", {200, "#EXTM3U\n", "application/X-MPEGURL; charset=utf-8"});
  FinderPage page;
  for (const char* path : {"/live.m3u8", "/list"}) {
    SCOPED_TRACE(path);
    page.delegate.responses.clear();
    ASSERT_TRUE(page.load(address(server, path)));
    ASSERT_EQ(page.delegate.responses.size(), 1u);
    EXPECT_EQ(page.delegate.responses[0].url, address(server, path));
    EXPECT_EQ(page.delegate.responses[0].mimeType,
              std::string(path) == "/list" ? "application/X-MPEGURL" : "application/vnd.apple.mpegurl");
    EXPECT_TRUE(page.delegate.responses[0].isMainFrame);
  }
  // Covers both loads, since the loop clears only the responses.
  EXPECT_EQ(page.delegate.failedCount, 0);
}

namespace {

// Looks for the name anywhere in a line of the process's memory map, so part of a library's file
// name is enough. If the map cannot be opened, the first read fails and the answer is false.
bool isMapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(library) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Each test runs in a process of its own, so nothing has loaded WebKit yet.
TEST(FinderWebViewTest, WebKitIsLoadedOffTheMainLoopWhenPreparedAndAViewIsMadeFromItAfterwards) {
  // Without this the check after prepareEngine() would prove nothing, as the library could have
  // been there from the start.
  ASSERT_FALSE(isMapped("libwebkitgtk"));
  bool ready = false;
  FinderWebView::prepareEngine(Scheduler::main(), [&] { ready = true; });
  ASSERT_TRUE(runMainLoopUntil([&] { return ready; }, 30s));
  EXPECT_TRUE(isMapped("libwebkitgtk"));
  TestHttpServer server;
  server.serve("/page.html", html("<!DOCTYPE html><title>Prepared</title>"));
  FinderPage page;
  ASSERT_TRUE(page.load(address(server, "/page.html")));
  // Compared as a whole, so a repeated, extra or misplaced event fails as well as a missing one.
  EXPECT_EQ(page.delegate.events, (std::vector<std::string>{"started", "finished"}));
}
