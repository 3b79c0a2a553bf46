/*
 * Drives a WindowTitleSetter through full-screen changes made by a real window manager and checks
 * its header bar and the width it gives the window. SetUp brings the window to a known content
 * size of 700 × 430, from which both tests start. Time is manual: delayed work waits in scheduler_
 * until a test advances it, so the wait loops pump the scheduler along with the GTK main loop. A
 * configuration carries a media load ID, and the width fit reports the ID it last fitted, which is
 * how a test tells a skipped fit from a finished one.
 */
#include <gtest/gtest.h>

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/WindowManager.h"
#include "window/chrome/WindowTitleSetter.h"

namespace {

// The main window's title bar and width fit as the window enters and leaves
// full screen under a real window manager.
class WindowTitleSetterFullScreenTest : public testing::Test {
protected:
  static void SetUpTestSuite() { gtkTestApplication(); }

  void SetUp() override {
    // A skip returns from SetUp before the setter exists, yet TearDown still runs, so TearDown has
    // to cope with a null setter_.
    if (!WindowManager::displayIsX11()) GTEST_SKIP() << "the window manager is an X11 program; this display is not X11";
    ASSERT_TRUE(WindowManager::shared().isRunning()) << "openbox did not take the display";
    window_.set_child(content_);
    setter_ = std::make_unique<WindowTitleSetter>(window_, content_, scheduler_, initialSize_);
    setter_->update(configuration());
    window_.present();
    ASSERT_TRUE(runMainLoopUntil([&] {
      scheduler_.runPending();
      return WindowManager::shared().manages(window_) && content_.get_width() == 700 && content_.get_height() == 430;
    })) << content_.get_width() << " × " << content_.get_height();
  }

  void TearDown() override {
    // The setter goes first, so it no longer exists when hiding changes the state of the window it
    // was built on.
    setter_.reset();
    window_.hide();
  }

  WindowTitleSetter::Configuration configuration() const {
    WindowTitleSetter::Configuration configuration;
    configuration.title = "Clip";
    configuration.mediaLoadID = load_;
    return configuration;
  }

  bool becomesFullScreen(bool fullScreen) {
    // is_fullscreen() changes when the window manager answers, not when the request is made, hence
    // the wait after each request.
    return runMainLoopUntil([&] {
      scheduler_.runPending();
      return window_.is_fullscreen() == fullScreen;
    });
  }

  ManualScheduler scheduler_;
  WindowSizePlanner::InitialSize initialSize_;
  Gtk::Window window_;
  Gtk::Box content_;
  std::unique_ptr<WindowTitleSetter> setter_;
  const Uuid load_ = Uuid::random();
};

TEST_F(WindowTitleSetterFullScreenTest, ARecordingKeepsTheHeaderBarHiddenOnlyInFullScreen) {
  setter_->setHiddenForRecording(true);
  EXPECT_TRUE(setter_->headerBar().get_visible());

  window_.fullscreen();
  ASSERT_TRUE(becomesFullScreen(true));
  EXPECT_FALSE(setter_->headerBar().get_visible());

  window_.unfullscreen();
  ASSERT_TRUE(becomesFullScreen(false));
  EXPECT_TRUE(setter_->headerBar().get_visible());

  // Full screen again while the recording runs: hidden again, and back once
  // the recording ends.
  window_.fullscreen();
  ASSERT_TRUE(becomesFullScreen(true));
  EXPECT_FALSE(setter_->headerBar().get_visible());
  // The window is still full screen here, so the bar's return comes from the end of the recording
  // alone.
  setter_->setHiddenForRecording(false);
  EXPECT_TRUE(setter_->headerBar().get_visible());
  window_.unfullscreen();
  ASSERT_TRUE(becomesFullScreen(false));
}

TEST_F(WindowTitleSetterFullScreenTest, AVideoOpenedInFullScreenIsFittedAfterLeavingIt) {
  window_.fullscreen();
  ASSERT_TRUE(becomesFullScreen(true));
  auto video = configuration();
  video.videoAspectRatio = 2.0;
  video.videoAspectMediaLoadID = load_;
  // The view may not know yet: the window's own state counts.
  setter_->update(video);
  // The fit's whole delay passes in full screen and no load ID is recorded, which leaves this
  // video still to be fitted later.
  scheduler_.advance(WindowWidthFit::delay);
  drainMainLoop();
  EXPECT_EQ(setter_->widthFit().fittedMediaLoadID(), std::nullopt);

  window_.unfullscreen();
  ASSERT_TRUE(becomesFullScreen(false));
  ASSERT_TRUE(runMainLoopUntil([&] {
    scheduler_.runPending();
    return content_.get_width() == 700 && content_.get_height() == 430;
  })) << content_.get_width() << " × " << content_.get_height();
  // The window manager's own resize back is a while ago.
  scheduler_.advance(std::chrono::seconds(1));
  // The same configuration is given again: the earlier update must not have marked this load as
  // done.
  setter_->update(video);
  scheduler_.advance(WindowWidthFit::delay);
  EXPECT_EQ(setter_->widthFit().fittedMediaLoadID(), load_);
  // The width grows from 700 to 792 at an unchanged height of 430. The plain product 430 × 2.0
  // would be 860, so do not derive the expected width from the ratio alone.
  EXPECT_TRUE(runMainLoopUntil([&] {
    scheduler_.runPending();
    return content_.get_width() == 792 && content_.get_height() == 430;
  })) << content_.get_width() << " × " << content_.get_height();
}

}  // namespace
