// A video area whose GL and render contexts are made before it is in any
// window, as the app makes them at launch, over real libmpv and a generated
// clip without sound (mpv ends a file at once when no stream of it can play).
#include <memory>

#include <gdkmm/frameclock.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/Url.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/WidgetScreenshot.h"
#include "surface/MpvVideoArea.h"

namespace {

// Shows `area` alone in a window of its own until `check` has looked at it.
template <typename Check>
void showInWindow(MpvVideoArea& area, const Check& check) {
  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(160, 90);
  window.set_child(area);
  window.present();
  check(window);
  window.unset_child();
  window.destroy();
}

}  // namespace

TEST(MpvVideoAreaTest, APreparedAreaShowsAFileOpenedBeforeItHadAWindowAndKeepsItsContextAfter) {
  gtkTestApplication();
  TemporaryDirectory directory;
  const auto clip = makeColourClip(directory.path(), 30, 160, 90, "red");
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  MpvVideoArea area{player};

  area.prepareRenderContext();
  ASSERT_TRUE(area.hasRenderContext());
  player.replaceCurrentItem(fileUrl(clip));
  player.play();
  ASSERT_TRUE(waitFor([&] { return player.presentationSize().width == 160; })) << "the picture starts with no window";

  for (int shown = 1; shown <= 2; ++shown) {
    SCOPED_TRACE(shown);
    const auto before = area.videoFramesRendered();
    showInWindow(area, [&](Gtk::Window& window) {
      ASSERT_TRUE(waitFor([&] { return area.videoFramesRendered() > before; })) << "no picture";
      EXPECT_TRUE(waitFor([&] { return WidgetScreenshot(window).hueAt(80, 45) == Hue::red; })) << "not shown";
    });
    EXPECT_TRUE(area.hasRenderContext()) << "kept with the area, not with its window";
  }
}
