// The picture drawn by mpv's software renderer, in a real window under the
// test X server, over real libmpv and generated clips without sound.
#include <chrono>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/WidgetScreenshot.h"
#include "surface/MpvVideoPicture.h"

namespace {

// Waits until the window's next frames have drawn something opaque where the
// picture is: a screenshot reads what GTK last drew.
void showsPicture(Gtk::Window& window) {
  runMainLoopUntil([&] { return WidgetScreenshot(window).colorAt(window.get_width() / 2, 45).alpha == 255; },
                   std::chrono::seconds(5));
}

}  // namespace

TEST(MpvVideoPictureTest, ShowsAFileOpenedBeforeItHadAWindowAndRedrawsItAtANewSize) {
  gtkTestApplication();
  TemporaryDirectory directory;
  const auto clip = makeThreeColourClip(directory.path(), 30, 192, 108);
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  MpvVideoPicture picture{player};
  ASSERT_TRUE(picture.hasRenderContext());
  player.replaceCurrentItem(fileUrl(clip));
  player.play();
  ASSERT_TRUE(waitFor([&] { return player.presentationSize().width == 192; })) << "the picture starts with no window";

  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(160, 90);
  window.set_child(picture);
  window.present();
  ASSERT_TRUE(waitFor([&] { return picture.videoFramesRendered() > 0; })) << "no picture";
  showsPicture(window);
  SCOPED_TRACE("playing");
  expectHues(WidgetScreenshot(window), {{20, 45, Hue::red}, {80, 45, Hue::green}, {140, 45, Hue::blue}});

  // Paused and moved to a square window, it still gets a picture of the new
  // size, with bars above and below the 16:9 picture.
  pauseAndSettle(player);
  window.unset_child();
  window.destroy();
  Gtk::Window square;
  square.set_decorated(false);
  square.set_default_size(90, 90);
  square.set_child(picture);
  square.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return picture.get_width() == 90 && picture.get_height() == 90; },
                               std::chrono::seconds(5)));
  showsPicture(square);
  SCOPED_TRACE("paused, square");
  expectHues(WidgetScreenshot(square),
             {{10, 45, Hue::red}, {45, 45, Hue::green}, {80, 45, Hue::blue}, {45, 5, Hue::black}});
  square.unset_child();
  square.destroy();
}
