// The picture drawn by mpv's software renderer, in a real window under the
// test X server, over real libmpv and generated clips without sound.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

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

TEST(MpvVideoOutputTest, TheSoftwarePictureIsChosenByNameOrWhereGlIsDrawnOnTheCpuOnly) {
  using Kind = MpvVideoOutput::Kind;
  struct Case {
    const char* requested;
    bool glIsSoftwareOnly;
    Kind kind;
  };
  for (const Case& test : {
           Case{"software", false, Kind::software},
           Case{"software", true, Kind::software},
           Case{"gl", true, Kind::gl},
           Case{"gl", false, Kind::gl},
           Case{"", true, Kind::software},
           Case{"", false, Kind::gl},
           Case{"Software", false, Kind::gl},
           Case{"sw", true, Kind::software},
           Case{"software ", false, Kind::gl},
       }) {
    EXPECT_EQ(MpvVideoOutput::kindFor(test.requested, test.glIsSoftwareOnly), test.kind)
        << '"' << test.requested << "\" " << test.glIsSoftwareOnly;
  }
}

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

// The recorder's tap hands over the asked part of the frame shown, top row
// first in BGRA, copied from the memory mpv drew into; asked for the picture
// as it stands, it reads that memory at once.
TEST(MpvVideoPictureTest, HandsTheAskedPartOfTheFrameShownToATapReader) {
  gtkTestApplication();
  TemporaryDirectory directory;
  const auto clip = makeThreeColourClip(directory.path(), 30, 192, 108);
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  MpvVideoPicture picture{player};
  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(160, 90);
  window.set_child(picture);
  window.present();
  player.replaceCurrentItem(fileUrl(clip));
  ASSERT_TRUE(waitFor([&] { return picture.videoFramesRendered() > 0; })) << "no picture";
  pauseAndSettle(player);
  ASSERT_TRUE(picture.canBeRead());
  PlayerPictureTap& tap = picture;
  ASSERT_EQ(&tap.tapWidget(), &picture);

  // The right half, from a row below the top: a red, green and blue third
  // of the width become green and blue in it.
  std::optional<PlayerPicture> read;
  tap.readPicture({80, 10, 80, 70}, 0, [&](PlayerPicture taken) { read = std::move(taken); });
  tap.readAsShown();
  ASSERT_TRUE(read.has_value()) << "read at once from the memory shown, with no redraw";
  ASSERT_EQ(read->width, 80);
  ASSERT_EQ(read->height, 70);
  EXPECT_FALSE(read->rgba);
  EXPECT_FALSE(read->bottomUp);
  const auto pixel = [&](int x, int y) {
    return read->pixels.data() + static_cast<std::size_t>(y) * read->stride + x * 4;
  };
  const std::uint8_t* green = pixel(2, 35);
  EXPECT_GT(green[1], 150);
  EXPECT_LT(green[0], 90);
  EXPECT_LT(green[2], 90);
  const std::uint8_t* blue = pixel(60, 35);
  EXPECT_GT(blue[0], 150);
  EXPECT_LT(blue[1], 90);
  EXPECT_LT(blue[2], 90);

  // A region outside the frame is never read.
  std::optional<PlayerPicture> outside;
  tap.readPicture({100, 0, 80, 90}, 0, [&](PlayerPicture taken) { outside = std::move(taken); });
  tap.readAsShown();
  auto frames = std::make_shared<int>(3);
  picture.add_tick_callback([frames](const Glib::RefPtr<Gdk::FrameClock>&) { return --*frames > 0; });
  ASSERT_TRUE(runMainLoopUntil([&] { return *frames <= 0; }));
  EXPECT_FALSE(outside.has_value());
  window.unset_child();
  window.destroy();
}
