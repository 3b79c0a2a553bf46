/*
 * Drives the main window's state through posted pointer notifications, full screen changes,
 * playback and recording, and checks when the full screen controls, the mouse cursor, the title
 * bar and the sidebar are shown or hidden. The window port is a fake whose key window and pointer
 * position each test sets directly, and which counts cursor hides. Delays are stepped through
 * run(duration), so the tests probe both sides of a deadline to the millisecond, while run() alone
 * only lets queued work happen. Finishing a recording is the exception, as it is waited for in
 * real time.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "window/MainWindowStateFixture.h"

using namespace std::chrono_literals;

namespace {

// The text has to be a valid address, because the parse result is dereferenced without a check.
Url url(std::string_view text) { return *Url::parse(text); }

// Two windows the notifications can name: the main window and another one
// (the finder panel, say).
const int mainWindowObject = 0;
const int otherWindowObject = 0;
// Only the addresses serve as window identities. Two separate objects have different addresses
// even though both hold 0, so the ids compare unequal to each other and to nullptr.
const WindowPort::WindowId mainWindow = &mainWindowObject;
const WindowPort::WindowId otherWindow = &otherWindowObject;

class MainWindowFullScreenTest : public MainWindowStateFixture {
protected:
  // Starts every test with the main window key and the pointer over its player, so a test only has
  // to break the one condition it is about.
  MainWindowFullScreenTest() {
    window.key = mainWindow;
    window.pointerOverPlayerIn = mainWindow;
  }

  void moveMouse(WindowPort::WindowId in = mainWindow) { notifications.post(NotificationName::playerMouseMoved, in); }

  void startPlaying() {
    model.play(url("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
    run();
    ASSERT_TRUE(*model.isPlaying);
  }

  void enterFullScreen() {
    state.isFullScreen.set(true);
    run();
  }

  // Toggling only opens the destination question. The recorder reaches the recording state once a
  // destination is answered and the queued work has run, so the order of these steps matters.
  void startRecording() {
    recorder.toggleRecording(PlayerRecordingQuality::normal);
    ASSERT_TRUE(destinationChooser.isAsking());
    destinationChooser.answer(RecordingDestinationChooser::Choice{directory / "clip.mp4", ""});
    run();
    ASSERT_EQ(*recorder.state, PlayerRecordingState::recording);
  }

  // Stops the recording and waits for its file to be finished, checking
  // `duringTheStop` on every turn meanwhile.
  template <typename Check>
  void finishRecording(Check duringTheStop) {
    recorder.stopRecording();
    // The limit is on the real clock, not the scheduler's time. A recording that does not finish
    // leaves the loop after 60 s and fails the assertion at the end instead of hanging the test
    // run.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (*recorder.state != PlayerRecordingState::idle && std::chrono::steady_clock::now() < deadline) {
      run();
      // The state is tested before run(), so this check is also called after the turn in which the
      // recorder becomes idle. A check that holds only while stopping must look at the state
      // itself.
      duringTheStop();
      std::this_thread::yield();
    }
    run();
    ASSERT_EQ(*recorder.state, PlayerRecordingState::idle);
  }
};

TEST_F(MainWindowFullScreenTest, FullScreenStartsWithoutTheControlsAndAMovementShowsThemFor2500ms) {
  // Set beforehand so that the expectation below proves entering full screen clears the flag,
  // rather than finding it still at false.
  state.fullScreenControlsVisible.set(true);
  enterFullScreen();
  EXPECT_FALSE(*state.fullScreenControlsVisible);
  EXPECT_FALSE(state.fullScreenControlsShown());

  moveMouse();
  // There is no run() in between: the notification is handled within post().
  EXPECT_TRUE(state.fullScreenControlsShown());
  EXPECT_EQ(state.fullScreenControlsTransition(), MainWindowState::fullScreenControlsShowTransition);
  // 2499 ms and then 1 ms more add up to exactly 2500 ms, which pins the deadline from both sides.
  run(2499ms);
  EXPECT_TRUE(state.fullScreenControlsShown());
  run(1ms);
  EXPECT_FALSE(state.fullScreenControlsShown());
  EXPECT_EQ(state.fullScreenControlsTransition(), MainWindowState::fullScreenControlsHideTransition);
}

TEST_F(MainWindowFullScreenTest, EachMovementPushesTheHideFurtherWithOneTimer) {
  enterFullScreen();
  moveMouse();
  run();
  const std::size_t pendingAfterFirst = scheduler.pendingCount();
  // Ten steps of 1 s outlast the 2.5 s delay four times over, yet no single gap reaches it. The
  // controls therefore stay only if each movement restarts the wait.
  for (int step = 0; step < 10; ++step) {
    run(1s);
    moveMouse();
    run();
    EXPECT_EQ(scheduler.pendingCount(), pendingAfterFirst) << "a movement re-arms the timer, it adds none";
  }
  run(2400ms);
  EXPECT_TRUE(state.fullScreenControlsShown()) << "2.5 s after the last movement, not the first";
  run(100ms);
  EXPECT_FALSE(state.fullScreenControlsShown());
}

TEST_F(MainWindowFullScreenTest, OutsideFullScreenOrWithTheRecorderBusyAMovementShowsNoControls) {
  moveMouse();
  EXPECT_FALSE(*state.fullScreenControlsVisible) << "not in full screen";

  // Full screen now holds, so the busy recorder is the only thing left that can keep the controls
  // away.
  enterFullScreen();
  startRecording();
  moveMouse();
  EXPECT_FALSE(*state.fullScreenControlsVisible);
  EXPECT_FALSE(state.fullScreenControlsShown());
}

// One pairing of the window a movement is reported in with the window that is key. The controls
// are expected exactly when the two ids are equal, and two null ids count as equal.
struct ControlsCase {
  const char* name;
  WindowPort::WindowId eventWindow;
  WindowPort::WindowId keyWindow;
  bool shown;
};

class FullScreenControlsWindows : public MainWindowFullScreenTest,
                                  public testing::WithParamInterface<ControlsCase> {};

TEST_P(FullScreenControlsWindows, TheControlsComeForAMovementInTheKeyWindowOrWhenBothAreAbsent) {
  enterFullScreen();
  window.key = GetParam().keyWindow;
  moveMouse(GetParam().eventWindow);
  EXPECT_EQ(*state.fullScreenControlsVisible, GetParam().shown);
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, FullScreenControlsWindows,
    testing::Values(ControlsCase{"InTheKeyWindow", mainWindow, mainWindow, true},
                    ControlsCase{"NoWindowAndNoneKey", nullptr, nullptr, true},
                    ControlsCase{"AnotherWindowIsKey", mainWindow, otherWindow, false},
                    ControlsCase{"NoWindowIsKey", mainWindow, nullptr, false},
                    ControlsCase{"NoWindowWhileOneIsKey", nullptr, mainWindow, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowFullScreenTest, LeavingFullScreenHidesTheControlsAtOnceAndCancelsTheirHide) {
  enterFullScreen();
  moveMouse();
  ASSERT_TRUE(*state.fullScreenControlsVisible);
  state.isFullScreen.set(false);
  EXPECT_FALSE(*state.fullScreenControlsVisible);
  EXPECT_EQ(state.fullScreenControlsTransition(), Transition{}) << "without animation";
  // Waits out the full delay. The controls are already hidden, so a leftover timer would not show
  // in the visibility; it would show as the hide animation replacing the empty transition.
  run(MainWindowState::fullScreenControlsHideDelay);
  EXPECT_EQ(state.fullScreenControlsTransition(), Transition{}) << "no hide comes due later";
}

TEST_F(MainWindowFullScreenTest, TheCursorHides2sAfterTheLastMovementOverAPlayingVideo) {
  startPlaying();
  const int hidesAtStart = window.cursorHides;
  moveMouse();
  run(1500ms);
  moveMouse();
  // The first movement's deadline of 2000 ms passes 500 ms into this wait without a hide. The
  // second movement came at 1500 ms, so its hide is due at 3500 ms, 1 ms after this wait ends.
  run(1999ms);
  EXPECT_EQ(window.cursorHides, hidesAtStart);
  run(1ms);
  EXPECT_EQ(window.cursorHides, hidesAtStart + 1);
  run(10s);
  EXPECT_EQ(window.cursorHides, hidesAtStart + 1) << "once until the pointer moves";
}

TEST_F(MainWindowFullScreenTest, PlaybackStartingUnderAStillPointerHidesTheCursor2sLater) {
  // No movement is posted here: the start of playback arms the hide by itself.
  startPlaying();
  run(1999ms);
  EXPECT_EQ(window.cursorHides, 0);
  run(1ms);
  EXPECT_EQ(window.cursorHides, 1);
}

// What changes between the movement and the hide coming due.
enum class CursorChange { playbackPaused, anotherWindowBecameKey, noWindowIsKey, pointerLeftThePlayer, movedOffThePlayer };

struct CursorCase {
  const char* name;
  CursorChange change;
};

class CursorHidePredicates : public MainWindowFullScreenTest, public testing::WithParamInterface<CursorCase> {};

// Playback and the movement arm a hide, then one condition is broken before the 2 s are over. The
// 5 s wait goes well past the deadline, so a hide that ignored the change would be counted.
TEST_P(CursorHidePredicates, TheCursorStaysWhenThePredicatesNoLongerHold) {
  startPlaying();
  moveMouse();
  switch (GetParam().change) {
    case CursorChange::playbackPaused:
      model.togglePlayback();
      run();
      break;
    case CursorChange::anotherWindowBecameKey:
      window.key = otherWindow;
      break;
    case CursorChange::noWindowIsKey:
      window.key = nullptr;
      break;
    case CursorChange::pointerLeftThePlayer:
      window.pointerOverPlayerIn = nullptr;
      break;
    case CursorChange::movedOffThePlayer:
      window.pointerOverPlayerIn = nullptr;
      // This movement is handled while the pointer is off the player, and it has to withdraw the
      // hide armed by the first one.
      moveMouse();
      // Back over the player without a movement: a hide still pending
      // would find every predicate holding.
      window.pointerOverPlayerIn = mainWindow;
      break;
  }
  run(5s);
  EXPECT_EQ(window.cursorHides, 0);
}

INSTANTIATE_TEST_SUITE_P(Predicates, CursorHidePredicates,
                         testing::Values(CursorCase{"PlaybackPaused", CursorChange::playbackPaused},
                                         CursorCase{"AnotherWindowBecameKey", CursorChange::anotherWindowBecameKey},
                                         CursorCase{"NoWindowIsKey", CursorChange::noWindowIsKey},
                                         CursorCase{"PointerLeftThePlayer", CursorChange::pointerLeftThePlayer},
                                         CursorCase{"MovedOffThePlayer", CursorChange::movedOffThePlayer}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowFullScreenTest, MovementsArmNoCursorHideUnlessTheirWindowIsKey) {
  // Set before playback starts, since playback starting with the main window key would arm a hide
  // without any movement.
  window.key = otherWindow;
  startPlaying();
  moveMouse(mainWindow);
  moveMouse(nullptr);
  run(5s);
  EXPECT_EQ(window.cursorHides, 0);

  window.key = mainWindow;
  moveMouse(mainWindow);
  run(MainWindowState::cursorHideDelay);
  EXPECT_EQ(window.cursorHides, 1);
}

TEST_F(MainWindowFullScreenTest, APauseWithdrawsThePendingCursorHide) {
  startPlaying();
  const std::size_t pendingWhilePlaying = scheduler.pendingCount();
  // Guards the subtraction below: the count is unsigned, so 0 - 1 would wrap round to a huge
  // number.
  ASSERT_GT(pendingWhilePlaying, 0u);
  model.togglePlayback();
  run();
  EXPECT_EQ(scheduler.pendingCount(), pendingWhilePlaying - 1) << "the hide's timer is gone";
}

TEST_F(MainWindowFullScreenTest, TheRecorderLeavingIdleTakesTheControlsAwayAndHidesTheTitleBarInFullScreen) {
  enterFullScreen();
  moveMouse();
  ASSERT_TRUE(state.fullScreenControlsShown());
  startRecording();
  EXPECT_FALSE(*state.fullScreenControlsVisible);
  EXPECT_EQ(state.fullScreenControlsTransition(), Transition{}) << "without animation";
  run(MainWindowState::fullScreenControlsHideDelay);
  EXPECT_EQ(state.fullScreenControlsTransition(), Transition{}) << "no hide comes due later";
  EXPECT_TRUE(*state.titleBarHiddenForRecording);

  // The title bar is hidden only while full screen and a busy recorder coincide, so ending either
  // one brings it back. Here full screen ends first, and the next test ends the recording first.
  state.isFullScreen.set(false);
  EXPECT_FALSE(*state.titleBarHiddenForRecording) << "back on leaving full screen";
  finishRecording([&] {
    EXPECT_FALSE(*state.titleBarHiddenForRecording) << "and it stays for the rest of the recording";
  });
}

TEST_F(MainWindowFullScreenTest, TheTitleBarHidesOnEnteringFullScreenDuringARecordingAndReturnsWhenItEnds) {
  startRecording();
  EXPECT_FALSE(*state.titleBarHiddenForRecording) << "never hidden outside full screen";
  enterFullScreen();
  EXPECT_TRUE(*state.titleBarHiddenForRecording);

  bool hiddenWhileStopping = true;
  finishRecording([&] {
    // The state is checked because this also runs on the turn that reaches idle, when the title
    // bar may rightly be back.
    if (*recorder.state == PlayerRecordingState::stopping) hiddenWhileStopping &= *state.titleBarHiddenForRecording;
  });
  EXPECT_TRUE(hiddenWhileStopping);
  EXPECT_FALSE(*state.titleBarHiddenForRecording) << "back once the recorder is idle";
}

TEST_F(MainWindowFullScreenTest, AClickOnTheVideoHidesTheSidebarAsASideEffect) {
  notifications.post(NotificationName::playerSurfaceClicked, mainWindow);
  EXPECT_FALSE(*state.showSidebar);

  state.toggleSidebarFromButton();
  ASSERT_TRUE(*state.showSidebar);
  // Unlike a movement, a click is not matched against the key window: one that names no window
  // hides the sidebar too.
  notifications.post(NotificationName::playerSurfaceClicked, nullptr);
  EXPECT_FALSE(*state.showSidebar);
  EXPECT_EQ(state.sidebarTransition(), Transition::sideEffect());
}

}  // namespace
