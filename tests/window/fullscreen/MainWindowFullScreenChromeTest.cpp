// The real main window under a window manager and the display's real
// pointer: the width fit to a new video, full screen with its floating
// controls, the cursor over a playing video, and the finder's globe.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/popover.h>

#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/MainWindowRig.h"
#include "support/gtk/RealKeyboard.h"
#include "support/gtk/RealPointer.h"
#include "support/gtk/ScreenPosition.h"
#include "support/gtk/WindowManager.h"
#include "window/MainWindow.h"

using namespace std::chrono_literals;

namespace {

// Shares one video clip among its tests but builds a new window for each. The window is held by
// pointer because it can be made only after `SetUp` has found a display and a window manager it
// can use.
class MainWindowFullScreenChromeTest : public testing::Test, protected MainWindowRig {
protected:
  // Runs once, before the first fixture object exists, so the GTK application is started here
  // explicitly.
  static void SetUpTestSuite() {
    gtkTestApplication();
    media = std::make_unique<TemporaryDirectory>();
    // Twice as wide as high.
    clip = makeVideoClip(media->path(), 20, 320, 160);
  }
  static void TearDownTestSuite() { media.reset(); }

  void SetUp() override {
    // Skipping returns from `SetUp` with `window` still null.
    if (!WindowManager::displayIsX11()) GTEST_SKIP() << "the window manager is an X11 program; this display is not X11";
    ASSERT_TRUE(WindowManager::shared().isRunning()) << "openbox did not take the display";
    window = std::make_unique<MainWindow>(MainWindow::Services{model, videoArea, faces, store, initialSize});
    window->set_application(application);
    window->present();
    // The size is granted by the window manager some time after `present`. Waiting for 700 by 430
    // gives the tests a known starting point.
    ASSERT_TRUE(runMainLoopUntil([&] {
      return WindowManager::shared().manages(*window) && window->content().get_width() == 700 &&
             window->content().get_height() == 430;
    })) << window->content().get_width() << " × " << window->content().get_height();
  }

  void TearDown() override {
    // googletest calls `TearDown` even after a skipped or failed `SetUp`, when there may be no
    // window.
    if (window) window->destroy();
  }

  void play() {
    model.play(fileUrl(clip), std::nullopt, LiveStream::no);
    // Waits for the playback time to move as well, so that frames are being played and not merely
    // requested. A failed assertion here returns from this helper, not from the test that called
    // it.
    ASSERT_TRUE(runMainLoopUntil([&] { return *model.isPlaying && *model.currentTime > 0.2; }, playbackTimeout));
  }

  bool becomesFullScreen(bool fullScreen) {
    // The window manager answers later, and GTK's flag and the window's own state may change at
    // different moments, so both must agree.
    return runMainLoopUntil([&] { return window->is_fullscreen() == fullScreen && *window->state().isFullScreen == fullScreen; });
  }

  // Moves the real pointer to the middle of the picture, and a pixel on.
  void moveOverThePicture(int offset = 0) {
    Gtk::Widget& area = window->playerArea();
    // Worked out on every call, since the picture moves and grows with the window. In an area 640
    // wide the middle is 320, and an offset of 1 aims one pixel to the right of it.
    const ScreenPoint middle = screenPosition(area, area.get_width() / 2.0, area.get_height() / 2.0);
    ASSERT_TRUE(pointer.moveTo({middle.x + offset, middle.y}));
  }

  // Static, so that the clip outlives the fixture objects, which googletest makes anew for each
  // test.
  static inline std::unique_ptr<TemporaryDirectory> media;
  static inline std::filesystem::path clip;

  // Declared before `window`, so it exists when the window is built and is destroyed after it.
  WindowSizePlanner::InitialSize initialSize;
  std::unique_ptr<MainWindow> window;
  RealPointer pointer;
};

}  // namespace

TEST_F(MainWindowFullScreenChromeTest, TheWindowFitsItsWidthToANewVideo) {
  play();
  // The width the picture needs at the content's height, above the bar.
  const int height = window->content().get_height();
  // The clip is 320 by 160, hence the factor 2. If the bar were 50 high, a content height of 430
  // would leave 380 for the picture and call for a width of 760.
  const int expected = static_cast<int>(std::lround(2.0 * (height - PlayerControlBar::height)));
  ASSERT_TRUE(runMainLoopUntil([&] { return std::abs(window->content().get_width() - expected) <= 1; }, 10s))
      << window->content().get_width() << " wide, not " << expected;
  EXPECT_EQ(window->content().get_height(), height) << "the height stays";
  // The video's own picture fills the player column's width at that height.
  EXPECT_NEAR(window->playerArea().get_width() / static_cast<double>(window->playerArea().get_height()), 2.0, 0.02);
}

TEST_F(MainWindowFullScreenChromeTest, FullScreenShowsTheFloatingControlsOnMotionAndTakesThemAwayLater) {
  // Opened beforehand so that the test can see full screen hide the sidebar and leaving it bring
  // the sidebar back.
  window->state().toggleSidebarFromButton();
  ASSERT_TRUE(runMainLoopUntil([&] { return window->sidebarRevealer().get_child_revealed(); }));
  window->fullscreen();
  ASSERT_TRUE(becomesFullScreen(true));
  ASSERT_TRUE(runMainLoopUntil([&] { return !window->sidebarRevealer().get_child_revealed(); }));
  EXPECT_FALSE(window->titleSetter().headerBar().get_mapped());
  EXPECT_FALSE(window->controlBar().get_visible());
  EXPECT_FALSE(window->fullScreenControlsRevealer().get_child_revealed()) << "full screen starts without them";

  moveOverThePicture();
  // A pointer already at the middle would not move on the first call; the extra pixel makes sure
  // there is motion.
  moveOverThePicture(1);
  // Waits for the reveal animation to finish, because the bounds measured below would still be
  // changing during it.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return window->fullScreenControlsRevealer().get_child_revealed() && window->fullScreenControlBar().get_mapped();
  }));
  // At the foot of the picture, inset on three sides.
  Gtk::Widget& area = window->playerArea();
  Gtk::Widget& bar = window->fullScreenControlBar();
  graphene_rect_t bounds;
  // The bounds are relative to the picture's top left corner. In an area 1000 wide with an inset
  // of 10, the bar would start at 10 and be 980 wide, leaving 1000 - (10 + 980) = 10 on the right.
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(bar.gobj()), GTK_WIDGET(area.gobj()), &bounds));
  const int inset = MainWindow::fullScreenControlsInset;
  EXPECT_NEAR(bounds.origin.x, inset, 1);
  EXPECT_NEAR(area.get_width() - (bounds.origin.x + bounds.size.width), inset, 1);
  EXPECT_NEAR(area.get_height() - (bounds.origin.y + bounds.size.height), inset, 1);
  EXPECT_NEAR(bounds.size.height, PlayerControlBar::height, 1);

  // The pointer rests: they fade out on their own.
  EXPECT_TRUE(runMainLoopUntil([&] { return !window->fullScreenControlsRevealer().get_child_revealed(); }, 10s));

  window->unfullscreen();
  ASSERT_TRUE(becomesFullScreen(false));
  EXPECT_TRUE(runMainLoopUntil([&] {
    return window->titleSetter().headerBar().get_mapped() && window->controlBar().get_mapped() &&
           window->sidebarRevealer().get_child_revealed();
  }));
  EXPECT_FALSE(window->fullScreenControlsRevealer().get_visible());
}

TEST_F(MainWindowFullScreenChromeTest, TheCursorHidesOverAPlayingVideoUnderAStillPointerAndReturnsOnMotion) {
  // The pointer is placed before playback starts and then left alone, so no later motion puts off
  // the hiding.
  moveOverThePicture();
  moveOverThePicture(1);
  // Delivers the pending motion now, ahead of playback.
  drainMainLoop();
  play();
  ASSERT_TRUE(runMainLoopUntil([&] { return window->isCursorHidden(); }, 10s));
  GdkCursor* cursor = gtk_widget_get_cursor(GTK_WIDGET(window->playerArea().gobj()));
  // The name can be read only from a real cursor, so a null one has to end the test here.
  ASSERT_NE(cursor, nullptr);
  EXPECT_STREQ(gdk_cursor_get_name(cursor), "none");

  // Aims a different distance from the middle than the last move did, so that the pointer really
  // travels.
  moveOverThePicture(4);
  ASSERT_TRUE(runMainLoopUntil([&] { return !window->isCursorHidden(); }));
  // Null means the area has no cursor of its own and shows the one it inherits, rather than a
  // visible one set in its place.
  EXPECT_EQ(gtk_widget_get_cursor(GTK_WIDGET(window->playerArea().gobj())), nullptr);
}

TEST_F(MainWindowFullScreenChromeTest, TheGlobeOpensTheFinderPanelAndPauses) {
  play();
  // No panel exists yet, so the one found later must come from the click.
  ASSERT_EQ(window->snifferWindowController().panel(), nullptr);
  Gtk::Button& globe = window->titleSetter().finderButton();
  EXPECT_EQ(globe.get_tooltip_text(), WindowTitleSetter::finderButtonText);
  // A real click must land on the button on screen, so its centre is converted to screen
  // coordinates.
  const ScreenPoint centre = screenPosition(globe, globe.get_width() / 2.0, globe.get_height() / 2.0);
  ASSERT_TRUE(pointer.moveTo(centre));
  ASSERT_TRUE(pointer.click(RealPointer::Button::primary));
  ASSERT_TRUE(runMainLoopUntil([&] {
    auto* panel = window->snifferWindowController().panel();
    return panel && panel->get_mapped();
  }, 20s));
  EXPECT_FALSE(*model.isPlaying);
}

// The recorder's alerts belong to the main window: the window manager is
// told so and shows each one over the middle of the window, never where a
// window of its own would go.
TEST_F(MainWindowFullScreenChromeTest, TheRecordingAlertsShowOverTheMainWindow) {
  // Sets the recorder's observable values directly, which brings up the alerts without making a
  // recording.
  const auto showAlert = std::vector<std::function<void()>>{
      [&] { window->recorder().errorMessage.set(std::string("The player surface is not available.")); },
      [&] { window->recorder().lastSavedURL.set(directory.path() / "saved.mp4"); },
  };
  for (const auto& show : showAlert) {
    show();
    Gtk::MessageDialog* alert = nullptr;
    // The condition stores the alert for the checks below. It also needs a width, without which
    // the alert's centre could not be worked out.
    ASSERT_TRUE(runMainLoopUntil([&] {
      alert = window->recordingAlerts().shownAlert();
      return alert && WindowManager::shared().manages(*alert) && alert->get_width() > 0;
    }));
    EXPECT_EQ(alert->get_transient_for(), window.get());
    // The line above asks GTK; this one reads the relation from the X11 side, where it has to have
    // arrived as well.
    EXPECT_EQ(WindowManager::transientFor(*alert), WindowManager::xWindow(*window)) << "as the window manager reads it";
    const ScreenPoint windowCentre = screenPosition(*window, window->get_width() / 2.0, window->get_height() / 2.0);
    const ScreenPoint alertCentre = screenPosition(*alert, alert->get_width() / 2.0, alert->get_height() / 2.0);
    EXPECT_NEAR(alertCentre.x, windowCentre.x, 2);
    // Looser than the horizontal check: a window 480 high allows 120 pixels either way.
    EXPECT_NEAR(alertCentre.y, windowCentre.y, window->get_height() / 4.0);
    // The response GTK gives when a dialog is closed from its title bar. The alert must be gone
    // before the next one is looked for.
    alert->response(Gtk::ResponseType::DELETE_EVENT);
    ASSERT_TRUE(runMainLoopUntil([&] { return !window->recordingAlerts().shownAlert(); }));
  }
}

// Escape, as a user presses it, first closes a menu open in full screen, and
// only then leaves full screen.
TEST_F(MainWindowFullScreenChromeTest, EscapeClosesAnOpenMenuBeforeItLeavesFullScreen) {
  // Real key presses go to whichever window has the keyboard focus, so the window must be active
  // first.
  ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
  window->fullscreen();
  ASSERT_TRUE(becomesFullScreen(true));
  auto* menu = Gtk::make_managed<Gtk::Popover>();
  menu->set_child(*Gtk::make_managed<Gtk::Label>("A menu"));
  menu->set_parent(window->playerArea());
  menu->popup();
  ASSERT_TRUE(runMainLoopUntil([&] { return menu->get_mapped(); }));
  drainMainLoop();

  RealKeyboard keyboard;
  ASSERT_TRUE(keyboard.tap("Escape"));
  EXPECT_TRUE(runMainLoopUntil([&] { return !menu->get_mapped(); }));
  // Leaving full screen takes effect only after a while, so checking at once could miss it. The
  // full 300 ms gives a wrongly handled key time to show.
  runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_TRUE(window->is_fullscreen()) << "the menu took the first Escape";

  // Waits for the focus to be back on the window after the menu closes, or the second Escape might
  // not reach it.
  ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
  ASSERT_TRUE(keyboard.tap("Escape"));
  EXPECT_TRUE(becomesFullScreen(false));
  // A popover attached with `set_parent` has to be detached by hand before its parent is
  // destroyed. The menu must not be used after this.
  menu->unparent();
}
