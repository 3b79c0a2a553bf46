// The control bar's seek slider and buttons under the real pointer, over the
// real playback model and libmpv, with a second bar beside the first as the
// full-screen overlay will hold one.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "playback/PlayerModel.h"
#include "playback/PlayerTimeText.h"
#include "recording/PlayerRecordingController.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/ScriptedControlBarHost.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/RealPointer.h"
#include "support/gtk/ScreenPosition.h"
#include "support/gtk/WindowManager.h"
#include "window/controlbar/PlayerControlBar.h"

namespace {

using Button = RealPointer::Button;

// Has to stay longer than the positions the tests seek to, the last of which is 15 s.
constexpr double clipSeconds = 20;

// Searches depth first and returns the first match below `root`; `root` itself is not compared.
// Null means that no descendant has that CSS name.
Gtk::Widget* descendantNamed(Gtk::Widget& root, const char* cssName) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (child->get_css_name() == cssName) return child;
    if (auto* found = descendantNamed(*child, cssName)) return found;
  }
  return nullptr;
}

class PlayerControlBarPointerTest : public ::testing::Test {
protected:
  // The clip is made once for the suite, and each test plays the same file.
  static void SetUpTestSuite() {
    gtkTestApplication();
    media = std::make_unique<TemporaryDirectory>();
    clip = makeVideoClip(media->path(), clipSeconds, 160, 90);
  }
  static void TearDownTestSuite() { media.reset(); }

  void SetUp() override {
    if (!WindowManager::displayIsX11()) {
      GTEST_SKIP() << "the real pointer and the window manager are X11 programs; this display is not X11";
    }
    ASSERT_TRUE(WindowManager::shared().isRunning()) << "openbox did not take the display";
    window.set_decorated(false);
    window.set_default_size(700, 140);
    // A text field holds the keyboard focus, as the address field may; no
    // click on a bar may take it away.
    column.append(field);
    playerArea.set_vexpand(true);
    column.append(playerArea);
    column.append(bar);
    column.append(secondBar);
    window.set_child(column);
    window.present();
    // Waits for the second bar too: it is the last child, and a width shows that the layout has
    // reached it. Pointer positions taken before that would be meaningless.
    ASSERT_TRUE(runMainLoopUntil([&] {
      return WindowManager::shared().manages(window) && secondBar.get_mapped() && secondBar.get_width() > 0;
    })) << "the window was not placed";
    window.set_focus(field);
    ASSERT_TRUE(fieldHasFocus());
    // Counts the player's jumps, which lets the tests tell a seek from ordinary playback.
    jumps = player.signalTimeJumped().connect([this] { ++timeJumps; });

    model.play(fileUrl(clip), std::nullopt, LiveStream::no);
    // Playing past 1 s gives a paused position clearly apart from the start, so a wrong seek to
    // zero would be noticed. The duration is needed as well, since the slider's range depends on
    // it.
    ASSERT_TRUE(runMainLoopUntil([&] { return *model.currentTime > 1 && *model.duration > 0; }, playbackTimeout));
    model.togglePlayback();
    // Pausing is not instant: the player must have stopped and the model must have caught up with
    // its time before pausedAt is read.
    ASSERT_TRUE(runMainLoopUntil([&] {
      return player.rate() == 0 && std::abs(player.currentTime() - *model.currentTime) < 0.01;
    })) << "the player did not settle";
    // The condition is never true, so this simply runs the main loop for 300 ms and lets late
    // events arrive.
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    pausedAt = *model.currentTime;
    // Reset last, so that jumps from loading and pausing do not count as seeks of the test.
    timeJumps = 0;
  }

  // Runs after a failed ASSERT as well, when a test may have stopped between press and release; a
  // button left down would spoil the next test.
  void TearDown() override {
    // The X server keeps a button down after xdotool ends.
    if (primaryDown) pointer.release(Button::primary);
    // The column and the bars are members of the fixture, so they are taken out of the window
    // before it is destroyed.
    window.unset_child();
    window.destroy();
  }

  // The entry hands the focus to the text widget inside it.
  bool fieldHasFocus() {
    // Comparing with `field` alone would fail, so any descendant of the entry counts as well.
    Gtk::Widget* focus = window.get_focus();
    return focus && (focus == &field || focus->is_ancestor(field));
  }

  bool press() {
    // Remembered for TearDown, which releases the button if the test does not get that far.
    primaryDown = pointer.press(Button::primary);
    return primaryDown;
  }
  bool release() {
    primaryDown = false;
    return pointer.release(Button::primary);
  }

  // Where the knob's middle is for `seconds` on the seek slider of `bar`.
  ScreenPoint seekPoint(PlayerControlBar& which, double seconds) {
    // The knob's middle travels over the trough's width less one knob width. With a trough of 500,
    // a knob of 20 and an upper value of 20 s, 5 s lies at 10 + 480 × 5 / 20 = 130. The upper
    // value must be above zero, so the duration has to be known.
    Gtk::Widget& trough = *descendantNamed(which.seekSlider(), "trough");
    Gtk::Widget& knob = *descendantNamed(which.seekSlider(), "slider");
    const double upper = which.seekSlider().get_adjustment()->get_upper();
    const double travel = trough.get_width() - knob.get_width();
    return screenPosition(trough, knob.get_width() / 2.0 + travel * seconds / upper, trough.get_height() / 2.0);
  }

  // Taken from the knob as it is laid out now, so the press lands on it without relying on the
  // formula of seekPoint.
  ScreenPoint knobPoint(PlayerControlBar& which) {
    Gtk::Widget& knob = *descendantNamed(which.seekSlider(), "slider");
    return screenPosition(knob, knob.get_width() / 2.0, knob.get_height() / 2.0);
  }

  // Waits until the player has jumped and stands within 0.1 s of `seconds`.
  bool playerStandsAt(double seconds) {
    // The jump count matters when the target is where the player already stands: the time alone
    // would match without any seek.
    return runMainLoopUntil([&] { return timeJumps > 0 && std::abs(player.currentTime() - seconds) < 0.1; });
  }

  static inline std::unique_ptr<TemporaryDirectory> media;
  static inline std::filesystem::path clip;

  MpvMediaPlayer player{MpvMediaPlayer::Options{"null", "null"}};
  ScriptedHttpClient http;
  ScriptedFileChooser chooser;
  // The order of the members matters: the model is built on the player, HTTP client and chooser
  // above it, and the bars below use the model, the host and the recorder.
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  ScriptedControlBarHost host;
  ScriptedCaptureProvider captureProvider;
  ScriptedDestinationChooser destinationChooser;
  ScriptedPanel panel;
  PlayerRecordingController recorder{{captureProvider, destinationChooser, panel, Scheduler::main()}};
  PlayerControlBar bar{model, model.player(), host, recorder};
  // Shares the model, host and recorder with `bar`, so what the two bars have in common can come
  // through those alone.
  PlayerControlBar secondBar{model, model.player(), host, recorder};
  Gtk::Entry field;
  Gtk::Box playerArea;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Window window;
  RealPointer pointer;
  bool primaryDown = false;
  // Declared after the player, so the connection is cut before the player is destroyed.
  ScopedConnection jumps;
  int timeJumps = 0;
  double pausedAt = 0;
};

}  // namespace

TEST_F(PlayerControlBarPointerTest, APressOnTheKnobThatNeverMovesItSeeksToWhereItStands) {
  ASSERT_GT(pausedAt, 1);
  ASSERT_TRUE(pointer.moveTo(knobPoint(bar)));
  ASSERT_TRUE(press());
  // The press travels through the X server. Releasing before the bar has seen it would make the
  // test depend on timing.
  ASSERT_TRUE(runMainLoopUntil([&] { return bar.seekState().seeking; })) << "the press never arrived";
  ASSERT_TRUE(release());
  ASSERT_TRUE(runMainLoopUntil([&] { return !bar.seekState().seeking; }));
  // The pointer never moved, so the target is the old position, and a jump has to have happened
  // even so.
  EXPECT_TRUE(playerStandsAt(pausedAt)) << "the player went to " << player.currentTime() << " instead of "
                                        << pausedAt;
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(pausedAt));
  EXPECT_TRUE(fieldHasFocus());
}

TEST_F(PlayerControlBarPointerTest, ADragSeeksAtItsEndWhileTheTimesAndTheOtherBarFollowTheModel) {
  ASSERT_TRUE(pointer.moveTo(knobPoint(bar)));
  ASSERT_TRUE(press());
  ASSERT_TRUE(runMainLoopUntil([&] { return bar.seekState().seeking; })) << "the press never arrived";
  // Moves in steps and waits for the bar to follow each one, so the drag is seen as several
  // motions. The knob may be up to 1 s off, because the pointer stops on whole pixels.
  for (const double seconds : {5.0, 10.0, 15.0}) {
    ASSERT_TRUE(pointer.moveTo(seekPoint(bar, seconds)));
    ASSERT_TRUE(runMainLoopUntil([&] { return std::abs(bar.seekState().seekValue - seconds) < 1; }))
        << "the knob is at " << bar.seekState().seekValue;
  }
  // The value the bar really reached, not the 15 s aimed at, is what the player has to go to after
  // the release.
  const double dragged = bar.seekState().seekValue;
  // The slider shows the dragged value although the model still stands at pausedAt, so the model's
  // time must not pull the knob back during a drag.
  EXPECT_NEAR(bar.seekSlider().get_value(), dragged, 1e-9);
  // Nothing seeks before the end of the drag, and the texts keep the model's times.
  EXPECT_EQ(timeJumps, 0);
  EXPECT_NEAR(player.currentTime(), pausedAt, 0.01);
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(pausedAt));
  EXPECT_EQ(bar.remainingLabel().get_text().raw(), PlayerTimeText::remaining(pausedAt, *model.duration));
  // The other bar has a seek state of its own.
  EXPECT_FALSE(secondBar.seekState().seeking);
  // A value near `dragged` here would mean that a drag on one bar leaks into the other.
  EXPECT_NEAR(secondBar.seekSlider().get_value(), pausedAt, 0.01);

  ASSERT_TRUE(release());
  EXPECT_TRUE(playerStandsAt(dragged)) << "the player is at " << player.currentTime() << ", not " << dragged;
  // The model learns the new time after the player does, and the label and the second slider
  // follow the model, so they are read after this wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return std::abs(*model.currentTime - dragged) < 0.1; }));
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(*model.currentTime));
  EXPECT_NEAR(secondBar.seekSlider().get_value(), *model.currentTime, 0.01);
  EXPECT_TRUE(fieldHasFocus());
}

TEST_F(PlayerControlBarPointerTest, AClickOnTheTrackSeeksThereAndClicksLeaveTheFocusAlone) {
  ASSERT_TRUE(pointer.moveTo(seekPoint(bar, 12)));
  ASSERT_TRUE(pointer.click(Button::primary));
  // Compared with the bar's own seek value, since a pixel stands for a fraction of a second; the
  // next line checks that this value is close to the 12 s aimed at.
  EXPECT_TRUE(playerStandsAt(bar.seekState().seekValue));
  EXPECT_NEAR(bar.seekState().seekValue, 12, 0.5);

  Gtk::Widget& playPause = bar.playPauseButton();
  ASSERT_TRUE(pointer.moveTo(screenPosition(playPause, playPause.get_width() / 2.0, playPause.get_height() / 2.0)));
  ASSERT_TRUE(pointer.click(Button::primary));
  // Both are awaited: the model's state alone would not show that the player really runs.
  ASSERT_TRUE(runMainLoopUntil([&] { return *model.isPlaying && player.rate() > 0; }));

  EXPECT_TRUE(fieldHasFocus()) << "the play button took the keyboard focus";
  Gtk::Widget& menu = bar.portraitModeMenu();
  ASSERT_TRUE(pointer.moveTo(screenPosition(menu, menu.get_width() / 2.0, menu.get_height() / 2.0)));
  ASSERT_TRUE(pointer.click(Button::primary));
  // The item at index 1 is the one that sets the fill mode. It has no place on screen until the
  // menu is open, so its position is computed after the wait.
  Gtk::Button& fill = bar.portraitModeMenu().menu().itemButton(1);
  ASSERT_TRUE(runMainLoopUntil([&] { return fill.get_mapped() && fill.get_width() > 0; })) << "the menu never opened";
  ASSERT_TRUE(pointer.moveTo(screenPosition(fill, fill.get_width() / 2.0, fill.get_height() / 2.0)));
  ASSERT_TRUE(pointer.click(Button::primary));
  ASSERT_TRUE(runMainLoopUntil([&] { return *host.displayMode() == PortraitDisplayMode::fill; }));
  // An open menu may hold the focus itself, so the focus is checked once the menu is gone.
  ASSERT_TRUE(runMainLoopUntil([&] { return !bar.portraitModeMenu().menu().get_visible(); }));

  EXPECT_TRUE(fieldHasFocus()) << "the closed menu left the keyboard focus on the bar";
  // The same geometry as seekPoint, for a slider running from 0 to 1: a quarter of the knob's
  // travel stands for a volume of 0.25.
  const ScreenPoint quarterVolume = [&] {
    Gtk::Widget& trough = *descendantNamed(bar.volumeSlider(), "trough");
    Gtk::Widget& knob = *descendantNamed(bar.volumeSlider(), "slider");
    const double travel = trough.get_width() - knob.get_width();
    return screenPosition(trough, knob.get_width() / 2.0 + travel * 0.25, trough.get_height() / 2.0);
  }();
  ASSERT_TRUE(pointer.moveTo(quarterVolume));
  ASSERT_TRUE(pointer.click(Button::primary));
  ASSERT_TRUE(runMainLoopUntil([&] { return std::abs(*model.volume - 0.25) < 0.05; }))
      << "the volume is " << *model.volume;
  // The second bar was not touched, so its slider can have got the value only through what the two
  // bars share.
  EXPECT_DOUBLE_EQ(secondBar.volumeSlider().get_value(), *model.volume);

  EXPECT_TRUE(fieldHasFocus()) << "a click on the bar took the keyboard focus";
}

TEST_F(PlayerControlBarPointerTest, TheFullScreenButtonEntersAndLeavesFullScreen) {
  // The position is worked out anew for each click, as the button moves when the window changes
  // size. A failed move stops the click from landing somewhere else.
  const auto clickFullScreen = [&] {
    Gtk::Widget& button = bar.fullScreenButton();
    return pointer.moveTo(screenPosition(button, button.get_width() / 2.0, button.get_height() / 2.0)) &&
           pointer.click(Button::primary);
  };
  ASSERT_TRUE(clickFullScreen());
  // The window's state can change before its layout does. Waiting for a bar wider than the initial
  // 700 makes sure that the next click aims at the button's new place.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.is_fullscreen() && bar.get_width() > 700; }));
  EXPECT_EQ(bar.fullScreenButton().get_tooltip_text(), "Enter full screen") << "the same in full screen";
  ASSERT_TRUE(clickFullScreen());
  // Back at exactly the default width of 700, which shows that leaving restores the old size and
  // not merely the state.
  ASSERT_TRUE(runMainLoopUntil([&] { return !window.is_fullscreen() && window.get_width() == 700; }));
}
