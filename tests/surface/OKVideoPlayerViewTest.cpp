/*
 * Checks the web player views against a local HTTP server in place of the real sites. The fixture
 * points both views' page origins at it; a view then loads a fake page, calls on a registry or on
 * the model become scripts run in that page, and a probe reads back what it recorded. Registries
 * and origins are shared by the whole process, so the fixture puts the origins back after each
 * test. Requests and scripts finish on the main loop, which is why the tests wait before they
 * check them.
 */
#include <gtest/gtest.h>

#include <memory>

#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoArea.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/OKVideoPlayerView.h"
#include "surface/PlayerSurface.h"
#include "surface/WebPageProbe.h"
#include "surface/YouTubePlayerRegistry.h"
#include "surface/YouTubePlayerView.h"
#include "toolkit/PlayerSurfaceRegistry.h"

using namespace std::chrono_literals;

namespace {

// An embed page whose video element records what is done to it, 5 s in,
// paused and muted.
constexpr const char* fakeEmbedPage = R"html(<!DOCTYPE html>
<html><body><video></video><script>
var v = document.querySelector('video');
var state = { paused: true, time: 5, volume: 1, muted: true };
window.calls = [];
v.play = function () { calls.push('play'); state.paused = false; };
v.pause = function () { calls.push('pause'); state.paused = true; };
Object.defineProperty(v, 'paused', { get: function () { return state.paused; } });
Object.defineProperty(v, 'currentTime', { get: function () { return state.time; },
  set: function (t) { calls.push('currentTime ' + t); state.time = t; } });
Object.defineProperty(v, 'volume', { get: function () { return state.volume; },
  set: function (x) { calls.push('volume ' + x); state.volume = x; } });
Object.defineProperty(v, 'muted', { get: function () { return state.muted; },
  set: function (m) { calls.push('muted ' + m); state.muted = m; } });
</script></body></html>)html";

// Keeps only the options the player is made with, so that a test can read the video ID from
// `madeWith`. The zero timeout runs the ready callback after this script has ended, not from
// inside it.
constexpr const char* fakePlayerAPI = R"js(
window.YT = { PlayerState: { PLAYING: 1 }, Player: function (element, options) { window.madeWith = options; } };
setTimeout(function () { onYouTubeIframeAPIReady(); }, 0);
)js";

class OKVideoPlayerViewTest : public ::testing::Test {
protected:
  OKVideoPlayerViewTest() {
    server.serve("/videoembed/4242", {200, fakeEmbedPage, "text/html"});
    server.serve("/videoembed/77", {200, fakeEmbedPage, "text/html"});
    server.serve("/iframe_api", {200, fakePlayerAPI, "text/javascript"});
    // Set before a test makes a view, so that its first request already goes to the local server.
    OKVideoPlayerView::setPageOriginForTesting("http://127.0.0.1:" + std::to_string(server.port()));
    YouTubePlayerView::setIFrameAPIScriptAddressForTesting(server.url("/iframe_api").absoluteString());
    YouTubePlayerView::setPageOriginForTesting("http://127.0.0.1:" + std::to_string(server.port()));
    window.set_default_size(480, 270);
    window.present();
  }
  // The overrides are static and outlive the fixture: left set, they would send a later test's
  // views to the port of a server that is gone.
  ~OKVideoPlayerViewTest() override {
    window.unset_child();
    window.destroy();
    OKVideoPlayerView::setPageOriginForTesting(std::nullopt);
    YouTubePlayerView::setIFrameAPIScriptAddressForTesting(std::nullopt);
    YouTubePlayerView::setPageOriginForTesting(std::nullopt);
  }

  // Comes first because members are constructed in order and the window below needs GTK started.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  TestHttpServer server;
  Gtk::Window window;
};

}  // namespace

TEST_F(OKVideoPlayerViewTest, ThePageIsAskedForWithTheSiteAsRefererAndEveryScriptDrivesItsVideo) {
  OKVideoPlayerView view(OKVideoContent{"4242"});
  window.set_child(view.webView());
  EXPECT_EQ(view.loadedContentID(), "4242");
  WebPageProbe page(view.webView());
  // `calls` is set by the same script that overrides the video's properties, and a script runs to
  // its end before another can look, so from here on those overrides are in place.
  ASSERT_TRUE(page.waitUntil("window.calls !== undefined"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/videoembed/4242");
  EXPECT_EQ(requests[0].query, "autoplay=1&nochat=1");
  EXPECT_EQ(requests[0].header("Referer"), "https://ok.ru/");

  auto& registry = OKVideoPlayerRegistry::shared();
  ASSERT_EQ(registry.webView(), &view.webView());
  registry.togglePlayback();
  registry.togglePlayback();
  // Counted from the page's 5 s: 5 − 20 is held at 0, then 0 + 2.5 gives 2.5.
  registry.skip(-20);
  registry.skip(2.5);
  // The page starts muted, so setting a volume unmutes it first. That one call leaves two records,
  // which makes eight from these seven calls.
  registry.setVolume(0.5);
  registry.setMuted(true);
  registry.setMuted(false);
  ASSERT_TRUE(page.waitUntil("calls.length === 8"));
  EXPECT_EQ(page.value("calls"), (nlohmann::json{"play", "pause", "currentTime 0", "currentTime 2.5", "muted false",
                                                 "volume 0.5", "muted true", "muted false"}));

  // Same content: no new request; a new one reloads the same view.
  view.update(OKVideoContent{"4242"});
  // The condition never holds, so the loop runs for the full 200 ms and gives an unwanted second
  // request time to arrive.
  runMainLoopUntil([] { return false; }, 200ms);
  EXPECT_EQ(server.requestCount("/videoembed/4242"), 1);
  view.update(OKVideoContent{"77"});
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/videoembed/77") == 1; }));
  EXPECT_EQ(view.loadedContentID(), "77");
}

// A new view takes over both registries when it is made, so an older one may clear them on its way
// out only while they still point at itself. Otherwise replacing a player would leave the new one
// without controls.
TEST_F(OKVideoPlayerViewTest, TearingDownAnOlderViewLeavesTheNewerOneRegistered) {
  auto older = std::make_unique<OKVideoPlayerView>(OKVideoContent{"4242"});
  auto newer = std::make_unique<OKVideoPlayerView>(OKVideoContent{"77"});
  older.reset();
  EXPECT_EQ(OKVideoPlayerRegistry::shared().webView(), &newer->webView());
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), &newer->webView());
  newer.reset();
  EXPECT_EQ(OKVideoPlayerRegistry::shared().webView(), nullptr);
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), nullptr);
}

TEST_F(OKVideoPlayerViewTest, ThePlayerAreaShowsTheWebPlayerOfThePublishedContentAndTheTransportDrivesIt) {
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  SoupHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  model.setWebPlayerRegistries(&YouTubePlayerRegistry::shared(), &OKVideoPlayerRegistry::shared());
  struct NoFaces final : FaceSource {
    void findFaces(Completion completion) override { completion(std::nullopt); }
  } faces;
  MpvVideoArea videoArea{player};
  {
    PlayerSurface surface{model, player, videoArea, faces};
    // Leaves the window before the surface goes, even when a check fails.
    struct Detach {
      Gtk::Window& window;
      ~Detach() { window.unset_child(); }
    } detach{window};
    window.set_child(surface);
    model.openRemote("https://www.youtube.com/watch?v=first", std::nullopt);
    ASSERT_TRUE(runMainLoopUntil([&] { return surface.webView() != nullptr && surface.webView()->get_mapped(); }));
    auto* youtube = surface.webView();
    EXPECT_TRUE(youtube->get_mapped());
    EXPECT_EQ(YouTubePlayerRegistry::shared().webView(), youtube);
    EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), youtube);
    WebPageProbe page(*youtube);
    ASSERT_TRUE(page.waitUntil("window.madeWith && madeWith.videoId === 'first'"));

    // The short address form, with the ID in the path, has to lead to the same kind of content as
    // the long one.
    model.openRemote("https://youtu.be/second", std::nullopt);
    EXPECT_TRUE(page.waitUntil("window.madeWith && madeWith.videoId === 'second'"));
    EXPECT_EQ(surface.webView(), youtube) << "the same view is reloaded";

    model.openRemote("https://ok.ru/video/4242", std::nullopt);
    ASSERT_TRUE(runMainLoopUntil([] { return OKVideoPlayerRegistry::shared().webView() != nullptr; }));
    // Read anew after the switch, as `youtube` pointed at the view that has been replaced.
    auto* okVideo = surface.webView();
    EXPECT_EQ(YouTubePlayerRegistry::shared().webView(), nullptr);
    EXPECT_EQ(OKVideoPlayerRegistry::shared().webView(), okVideo);
    WebPageProbe okPage(*okVideo);
    ASSERT_TRUE(okPage.waitUntil("window.calls !== undefined"));
    // Through the model this time: the registries given to it above carry the calls to the web
    // player now registered.
    model.togglePlayback();
    model.skip(-20);
    EXPECT_TRUE(okPage.waitUntil("calls.length === 2"));
    EXPECT_EQ(okPage.value("calls"), (nlohmann::json{"play", "currentTime 0"}));

    model.stop();
    EXPECT_TRUE(runMainLoopUntil([&] { return surface.webView() == nullptr; }));
    EXPECT_EQ(OKVideoPlayerRegistry::shared().webView(), nullptr);
    // With no web player left, the shared registry goes back to the surface's native view instead
    // of to nothing.
    EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), &surface.nativeView());
  }
}
