/*
 * Runs a PlayerSurface in a real window and checks which of its parts shows: the placeholder, the
 * native video view, a web page or the buffering overlay. The tests change the model, player or
 * portrait mode, let the main loop turn until the surface has caught up, then look at widgets,
 * registries or pixels. Reading straight after a model call gives the state before the surface has
 * followed, so changes are awaited with shows() or runMainLoopUntil(). The last test also watches
 * the surface during the wait.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <gtkmm/button.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/PlayerRig.h"
#include "support/gtk/WidgetScreenshot.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/PlayerSurface.h"
#include "surface/YouTubePlayerRegistry.h"
#include "toolkit/PlayerSurfaceRegistry.h"

using namespace std::chrono_literals;

namespace {

// As a base class, PlayerRig is built before surface and destroyed after it, so the model, player,
// video area and faces that surface is built from are there for its whole life.
class PlayerSurfaceTest : public ::testing::Test, protected PlayerRig {
protected:
  PlayerSurfaceTest() {
    window.set_default_size(640, 360);
    window.set_child(surface);
    window.present();
    runMainLoopUntil([&] { return surface.get_width() > 0; });
  }
  ~PlayerSurfaceTest() override { window.destroy(); }

  // The surface follows the model on a later turn than the one it publishes on.
  bool shows(const std::function<bool()>& condition) { return runMainLoopUntil(condition); }

  PlayerSurface surface{model, player, videoArea, faces};
  Gtk::Window window;
};

}  // namespace

TEST_F(PlayerSurfaceTest, ThePlaceholderShowsOnlyWhileNothingIsLoadedAndOpensAFile) {
  TemporaryDirectory media;
  const auto clip = makeVideoClip(media.path(), 2, 160, 90);
  EXPECT_TRUE(surface.placeholder().get_visible());
  EXPECT_EQ(surface.placeholder().get_tooltip_text(), "Open Media");
  EXPECT_TRUE(Gtk::IconTheme::get_for_display(window.get_display())->has_icon("velmora-play-rectangle-symbolic"))
      << "the placeholder's own symbol is found";
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), &surface.nativeView());

  // The answer has to be in place before the click, which asks the chooser at once: shown is
  // checked without a turn of the loop.
  chooser.answer = Url::fromFilePath(clip.string());
  g_signal_emit_by_name(surface.placeholder().gobj(), "clicked");
  ASSERT_EQ(chooser.shown.size(), 1u);
  EXPECT_EQ(chooser.shown.back().title, "Choose Media to Play");
  EXPECT_TRUE(shows([&] { return !surface.placeholder().get_visible(); }));

  model.stop();
  EXPECT_TRUE(shows([&] { return surface.placeholder().get_visible(); }));
}

TEST_F(PlayerSurfaceTest, AWindowWithoutBackgroundShowsBlackWhereNoPictureIs) {
  window.add_css_class("velmora-player-window");
  const auto settledShot = [&] {
    // The condition is never true, so the loop runs for the full 200 ms and the window can draw
    // its latest state before the shot.
    runMainLoopUntil([] { return false; }, 200ms);
    return WidgetScreenshot(window);
  };
  // Nothing loaded: black around the placeholder.
  expectHues(settledShot(), {{4, 4, Hue::black}, {635, 4, Hue::black}, {4, 355, Hue::black}, {635, 355, Hue::black}});

  TemporaryDirectory media;
  const auto clip = makeThreeColourClip(media.path(), 2, 480, 270);
  player.pause();
  player.replaceCurrentItem(*Url::fromFilePath(clip.string()));
  ASSERT_TRUE(runMainLoopUntil([&] { return player.presentationSize().width > 0; }));
  // Clip and window are both 16:9, so the picture fills the window and each colour takes a third
  // of its 640 pixels, about 213: x 60 lies in the first, 320 in the second, 580 in the third.
  expectHues(settledShot(), {{60, 180, Hue::red}, {320, 180, Hue::green}, {580, 180, Hue::blue}});

  // Beside the portrait crop the window shows black, not its own background.
  surface.setPortraitMode(PortraitDisplayMode::fill);
  expectHues(settledShot(), {{320, 180, Hue::green}, {60, 180, Hue::black}, {580, 180, Hue::black}});
}

TEST_F(PlayerSurfaceTest, AWebPageHidesTheNativeViewAndThePlaceholder) {
  model.openRemote("https://www.youtube.com/watch?v=abc", std::nullopt);
  // The first web view also loads the web engine, which can take a while.
  ASSERT_TRUE(runMainLoopUntil([&] { return surface.webView() != nullptr; }));
  EXPECT_TRUE(shows([&] { return !surface.nativeView().get_visible(); }));
  EXPECT_FALSE(surface.placeholder().get_visible());

  surface.setPortraitMode(PortraitDisplayMode::manual);
  // Set while the page hides the view: a pan of 0 after stop() then comes from the view's return,
  // while the manual mode set above must outlast it.
  surface.nativeView().setHorizontalPan(-0.6);
  model.stop();
  EXPECT_TRUE(shows([&] { return surface.nativeView().get_visible(); }));
  EXPECT_EQ(surface.nativeView().horizontalPan(), 0) << "back from a web page the view starts over";
  EXPECT_EQ(surface.nativeView().displayMode(), PortraitDisplayMode::manual);
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), &surface.nativeView());
}

TEST_F(PlayerSurfaceTest, TheBufferingOverlayShowsForAStalledLiveStreamAndTakesNoClicks) {
  TestHttpServer server;
  server.serve("/live.m3u8", {200, "", "application/vnd.apple.mpegurl", 0ms, true});
  EXPECT_FALSE(surface.bufferingOverlay().get_can_target());
  model.play(server.url("/live.m3u8"), "Live", LiveStream::yes);
  ASSERT_TRUE(runMainLoopUntil([&] { return surface.bufferingOverlay().get_visible(); }));
  EXPECT_TRUE(model.isBuffering.get());

  // The same address, now not marked live: the overlay must go away, so it depends on the flag and
  // not on the address.
  model.play(server.url("/live.m3u8"), "Not live", LiveStream::no);
  EXPECT_TRUE(shows([&] { return !surface.bufferingOverlay().get_visible(); }));
}

TEST_F(PlayerSurfaceTest, TheSurfaceShowsWhatAnOperationLeavesNotWhatItPassesThrough) {
  TemporaryDirectory media;
  const auto clip = *Url::fromFilePath(makeVideoClip(media.path(), 2, 160, 90).string());
  TestHttpServer server;
  server.serve("/list.m3u", {200, "#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1/one.m3u8\n", "audio/x-mpegurl"});
  surface.setPortraitMode(PortraitDisplayMode::manual);
  model.openRemote("https://www.youtube.com/watch?v=abc", std::nullopt);
  ASSERT_TRUE(shows([&] { return surface.webView() != nullptr; }));
  // The pan serves as a marker. The native view resets it to 0 when it comes back from a web page,
  // so finding -0.6 further down rules out a return, even one between two looks at the view.
  surface.nativeView().setHorizontalPan(-0.6);

  // A switch of service clears one content before it sets the other: the
  // native view never comes back in between.
  model.openRemote("https://ok.ru/video/4242", std::nullopt);
  const auto& nativeView = surface.nativeView();
  bool nativeCameBack = false;
  // The condition doubles as a probe: each time it is asked it records whether the native view is
  // visible. It waits on the OK registry because surface.webView() may still hold the YouTube
  // page.
  EXPECT_TRUE(shows([&] {
    nativeCameBack = nativeCameBack || nativeView.get_visible();
    return OKVideoPlayerRegistry::shared().webView() != nullptr;
  }));
  EXPECT_FALSE(nativeCameBack);
  EXPECT_FALSE(surface.nativeView().get_visible());
  EXPECT_EQ(surface.nativeView().horizontalPan(), -0.6);

  // play() clears the web content before the player has its item: the
  // placeholder never shows in between.
  model.play(clip, std::nullopt, LiveStream::no);
  EXPECT_FALSE(surface.placeholder().get_visible());
  bool placeholderShowed = false;
  EXPECT_TRUE(shows([&] {
    placeholderShowed = placeholderShowed || surface.placeholder().get_visible();
    return surface.nativeView().get_visible();
  }));
  EXPECT_FALSE(placeholderShowed);
  EXPECT_FALSE(surface.placeholder().get_visible());

  // A list replaces a web page but plays nothing: the placeholder shows.
  model.openRemote("https://www.youtube.com/watch?v=abc", std::nullopt);
  EXPECT_TRUE(shows([&] { return YouTubePlayerRegistry::shared().webView() != nullptr; }));
  EXPECT_FALSE(surface.placeholder().get_visible());
  model.openRemote(server.url("/list.m3u").absoluteString(), std::nullopt);
  EXPECT_TRUE(shows([&] { return surface.placeholder().get_visible(); }));
  // Placeholder and native view show together: a web page takes the native view's place, the
  // placeholder does not.
  EXPECT_TRUE(surface.nativeView().get_visible());
  EXPECT_EQ(surface.webView(), nullptr);
}
