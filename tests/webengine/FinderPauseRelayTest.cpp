#include <gtest/gtest.h>

#include <string>

#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "webengine/FinderPage.h"

using namespace std::chrono_literals;

namespace {

// What the finder runs in a page to pause it: its media, and by message the
// media of its frames, which the relay in each frame passes on.
constexpr const char* pauseScript = R"js(
function pauseInNode(node) {
  node.querySelectorAll('video, audio').forEach(function (m) { try { m.pause(); } catch (e) {} });
  node.querySelectorAll('iframe').forEach(function (f) {
    try { f.contentWindow.postMessage('{"event":"command","func":"pauseVideo","args":""}', '*'); } catch (e) {}
    try { f.contentWindow.postMessage('{"method":"pause"}', '*'); } catch (e) {}
  });
  node.querySelectorAll('*').forEach(function (el) { if (el.shadowRoot) pauseInNode(el.shadowRoot); });
}
try { pauseInNode(document); } catch (e) {}
)js";

}  // namespace

TEST(FinderPauseRelayTest, ThePauseMessagesReachMediaInAFrameOfAFrameOfAnotherSite) {
  TemporaryDirectory folder;
  const auto clip = makeVideoClip(folder.path(), 30, 160, 120);
  TestHttpServer server;
  server.serveDirectory("/media/", folder.path());
  const std::string other = "http://localhost:" + std::to_string(server.port());
  // The top page hears from the innermost frame whether its video plays.
  server.serve("/page.html", {200,
                              "<!DOCTYPE html><title>Top</title><script>window.state = '';"
                              "window.addEventListener('message', function (e) { window.state = e.data; });"
                              "</script><iframe src='" + other + "/outer.html'></iframe>",
                              "text/html"});
  server.serve("/outer.html", {200,
                               "<!DOCTYPE html><script>window.addEventListener('message', function (e) {"
                               "  if (e.data === 'playing' || e.data === 'paused') parent.postMessage(e.data, '*');"
                               "});</script><iframe src='" + server.url("/inner.html").absoluteString() +
                                   "'></iframe>",
                               "text/html"});
  server.serve("/inner.html", {200,
                               "<!DOCTYPE html><video muted loop src='/media/" + clip.filename().string() +
                                   "'></video><script>var v = document.querySelector('video');"
                                   "v.addEventListener('playing', function () { parent.postMessage('playing', '*'); });"
                                   "v.addEventListener('pause', function () { parent.postMessage('paused', '*'); });"
                                   "v.play();</script>",
                               "text/html"});
  FinderPage page;
  ASSERT_TRUE(page.load(server.url("/page.html").absoluteString()));
  ASSERT_TRUE(runMainLoopUntil([&] { return page.evaluate("window.state") == "\"playing\""; }, 20s));
  page.view().runScript(pauseScript);
  EXPECT_TRUE(runMainLoopUntil([&] { return page.evaluate("window.state") == "\"paused\""; }));
}
