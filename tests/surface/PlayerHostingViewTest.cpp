/*
 * Checks how the hosting view lays out, crops, turns and pans the video, and how the video area
 * survives moving between views. The picture tests play a clip of three colour bands through real
 * mpv, wait for frames to be drawn and read the hues at chosen pixels, so a colour tells which
 * part of the picture is shown where. One player and one area serve all the views of a test, while
 * the window owns the view. The mode tests at the end need no picture and move a manual clock to
 * check panning and face following.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "support/ManualScheduler.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/Url.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/WidgetScreenshot.h"
#include "surface/MpvVideoArea.h"
#include "surface/MpvVideoOutput.h"
#include "surface/PlayerHostingView.h"

namespace {

// The view has the clip's own 16:9 shape, so the whole picture fills it without bars and each
// colour band is about 267 pixels wide: red to 267, green to 533, then blue.
constexpr int viewWidth = 800;
constexpr int viewHeight = 450;
// The portrait crop of an 800 × 450 view: 9/16 of the height, centred.
constexpr double cropLeft = (viewWidth - viewHeight * 9.0 / 16) / 2;
// The crop is 450 × 9/16 = 253.125 wide and runs from 273.4375 to 526.5625. The tests round these
// edges inwards, to 274 and 526, so that a row read between them holds no pixel from outside.
constexpr double cropRight = viewWidth - cropLeft;

// A face finder that answers only when the test says so.
class ScriptedFaceSource final : public FaceSource {
public:
  // Holds the answer back until a test calls it. Entries are not taken out, so the size counts all
  // the looks asked for so far.
  void findFaces(Completion completion) override { pending.push_back(std::move(completion)); }
  std::vector<Completion> pending;
};

// Lets `count` frames of the widget's clock pass, so that what was changed
// before is laid out and drawn.
bool waitForFrames(Gtk::Widget& widget, int count) {
  // Shared with the callback, which may still be attached to the widget if the wait below gives up
  // first. The callback stays while it returns true: for a count of 3 it returns true, true, false
  // and is then removed.
  auto remaining = std::make_shared<int>(count);
  widget.add_tick_callback([remaining](const Glib::RefPtr<Gdk::FrameClock>&) { return --*remaining > 0; });
  return runMainLoopUntil([remaining] { return *remaining <= 0; });
}

class PlayerHostingViewTest : public ::testing::Test {
protected:
  // Runs before the first fixture is made, whose window member needs GTK started. The clip is made
  // here once, since every test of the suite can read the same file.
  static void SetUpTestSuite() {
    gtkTestApplication();
    clipDirectory_ = std::make_unique<TemporaryDirectory>();
    clip_ = makeThreeColourClip(clipDirectory_->path(), 3, 480, 270);
  }
  static void TearDownTestSuite() { clipDirectory_.reset(); }

  void SetUp() override {
    window.set_decorated(false);
    window.set_default_size(viewWidth, viewHeight);
    showNewView();
  }

  // The view is managed, so the window owns it and taking it out of the window destroys it; a test
  // that does so must also clear `view`. Player and area stay and are handed to the next view.
  void showNewView() {
    view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
    window.set_child(*view);
    window.present();
  }

  // Opens the clip paused: mpv still shows its first frame.
  void openClip() {
    // The count goes on across clips and views, so a new picture is told by a higher count than
    // before, not by a count above zero. The view's size is awaited too, because the tests read
    // fixed pixel positions.
    const auto before = area.videoFramesRendered();
    player.pause();
    player.replaceCurrentItem(fileUrl(clip_));
    ASSERT_TRUE(runMainLoopUntil([&] {
      return area.videoFramesRendered() > before && player.presentationSize().width > 0 &&
             view->get_width() == viewWidth && view->get_height() == viewHeight;
    })) << "no picture";
  }

  WidgetScreenshot settledScreenshot() {
    // EXPECT and not ASSERT, which returns without a value and so cannot be used in a function
    // that returns one.
    EXPECT_TRUE(waitForFrames(*view, 3));
    return WidgetScreenshot(*view);
  }

  // mpv gives the number of the selected track, or "no" when none is selected.
  std::string selectedVideoTrack() { return player.stringProperty("vid").value_or(""); }

  static inline std::unique_ptr<TemporaryDirectory> clipDirectory_;
  static inline std::filesystem::path clip_;

  // Torn down from the bottom up: the window lets the area go, the area frees
  // its render context, then the player goes. The area draws as the app's
  // does, chosen as the app chooses it.
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  // Kept beside the output because some tests expect different things of the two kinds.
  const MpvVideoOutput::Kind kind = MpvVideoOutput::kindFromEnvironment();
  std::unique_ptr<MpvVideoOutput> output = MpvVideoOutput::create(player, kind);
  // Refers into `output` and so has to be declared after it.
  MpvVideoOutput& area = *output;
  ScriptedFaceSource faces;
  Gtk::Window window;
  PlayerHostingView* view = nullptr;
};

TEST_F(PlayerHostingViewTest, NormalShowsTheWholePicture) {
  openClip();
  const WidgetScreenshot shot = settledScreenshot();
  // The middle of each band, and points 8 pixels from each edge that would be black if the picture
  // had bars.
  expectHues(shot, {{8, 225, Hue::red},
                    {133, 225, Hue::red},
                    {400, 8, Hue::green},
                    {400, 225, Hue::green},
                    {400, 442, Hue::green},
                    {666, 225, Hue::blue},
                    {792, 225, Hue::blue}});
  EXPECT_EQ(view->recordingRectInView(), (PlayerRect{0, 0, viewWidth, viewHeight}));
  EXPECT_FALSE(area.aspectFill());
}

TEST_F(PlayerHostingViewTest, NormalFitsThePictureInFullScreenToo) {
  openClip();
  // A copy, so that the layout done for full screen cannot change the frame it is compared with.
  const PlayerFrame windowed = view->currentFrame();
  view->setFillScreen(true);
  EXPECT_TRUE(view->fillScreen());
  // The same size lays the picture out as before: only a new size changes it.
  const PlayerFrame& fullScreen = view->currentFrame();
  EXPECT_EQ(fullScreen.crop, windowed.crop);
  EXPECT_EQ(fullScreen.player, windowed.player);
  EXPECT_EQ(fullScreen.clipsToCrop, windowed.clipsToCrop);
  EXPECT_FALSE(fullScreen.aspectFill);
  EXPECT_FALSE(area.aspectFill()) << "mpv fits the picture (panscan 0)";
  EXPECT_EQ(area.pictureOffset(), MpvVideoOutput::PictureOffset{});
  EXPECT_TRUE(view->coversItself());
  EXPECT_EQ(view->recordingRectInView(), (PlayerRect{0, 0, viewWidth, viewHeight}));
}

TEST_F(PlayerHostingViewTest, PortraitFillShowsTheMiddleInsideTheCrop) {
  openClip();
  view->setDisplayMode(PortraitDisplayMode::fill);
  const WidgetScreenshot shot = settledScreenshot();
  const int left = static_cast<int>(std::ceil(cropLeft));
  const int right = static_cast<int>(cropRight);
  // The crop lies wholly inside the green band, 267 to 533, so nearly the whole row must be green.
  // The 2 pixels left out at each side allow for blending at the edges.
  EXPECT_GE(shot.shareOfRow(Hue::green, 225, left + 2, right - 2), 0.98);
  // At 270 and 530, 4 pixels outside the crop, the uncropped picture would still be green, so
  // black there shows that the view clips and not merely that the picture ends.
  expectHues(shot, {{400, 8, Hue::green},
                    {400, 442, Hue::green},
                    {100, 225, Hue::black},
                    {left - 4, 225, Hue::black},
                    {right + 4, 225, Hue::black},
                    {700, 225, Hue::black}});
  const PlayerRect crop = view->recordingRectInView();
  EXPECT_NEAR(crop.x, cropLeft, 0.01);
  EXPECT_NEAR(crop.width, viewHeight * 9.0 / 16, 0.01);
  EXPECT_TRUE(area.aspectFill());
}

// Turned, the 16:9 picture fits the crop exactly and its bands lie across it, each 150 pixels
// high: red to 150, green to 300, blue to 450. The points at 290 and 510 are near the crop's sides
// and show that it is filled to its width.
TEST_F(PlayerHostingViewTest, PortraitRotateTurnsThePictureClockwise) {
  openClip();
  view->setDisplayMode(PortraitDisplayMode::rotate);
  const WidgetScreenshot shot = settledScreenshot();
  // The picture's left edge ends up at the top.
  expectHues(shot, {{400, 40, Hue::red},
                    {290, 40, Hue::red},
                    {510, 40, Hue::red},
                    {400, 225, Hue::green},
                    {400, 410, Hue::blue},
                    {290, 410, Hue::blue},
                    {100, 225, Hue::black},
                    {700, 225, Hue::black}});
}

struct PanCase {
  double pan;
  Hue shown;
};

class PlayerHostingViewPanTest : public PlayerHostingViewTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PlayerHostingViewPanTest, ManualReframeShowsThePannedPart) {
  openClip();
  view->setDisplayMode(PortraitDisplayMode::manual);
  view->setHorizontalPan(GetParam().pan);
  const WidgetScreenshot shot = settledScreenshot();
  const int left = static_cast<int>(std::ceil(cropLeft));
  const int right = static_cast<int>(cropRight);
  // The crop is narrower than a band, 253 against 267 pixels, so at each of the three pans it can
  // show one colour alone. At +1 it covers the picture from 0 to 253, which is all red.
  EXPECT_GE(shot.shareOfRow(GetParam().shown, 225, left, right), 0.8);
  expectHues(shot, {{400, 225, GetParam().shown}, {left - 4, 225, Hue::black}, {right + 4, 225, Hue::black}});
}

// +1 shows the left edge of the picture, −1 the right one.
INSTANTIATE_TEST_SUITE_P(Pans, PlayerHostingViewPanTest,
                         ::testing::Values(PanCase{1, Hue::red}, PanCase{0, Hue::green}, PanCase{-1, Hue::blue}));

TEST_F(PlayerHostingViewTest, MovingThePictureWhileAFrameWaitsToBeDrawnDropsNoFrame) {
  view->setDisplayMode(PortraitDisplayMode::manual);
  // Moved as each new frame arrives, the moment mpv waits for it to be drawn,
  // and most of all on the first frame after a load or a seek, which mpv's
  // playback waits for before it goes on.
  int moves = 0;
  // Declared after `moves`, so it disconnects before the counter its handler writes to is gone.
  ScopedConnection moving = area.signalFrameReady().connect([&] {
    // The pan alternates, 0.5 on odd frames and −0.5 on even ones, so that each call is a real
    // move and not the same value again.
    view->setHorizontalPan(++moves % 2 ? 0.5 : -0.5);
  });
  // Not `openClip()`, which pauses: the first frame after the load has to arrive with playback
  // waiting for it.
  player.replaceCurrentItem(fileUrl(clip_));
  player.play();
  // Seeks both ways inside the 3 s clip. After the seek to 0.2 the next round has to play on past
  // 0.3 before it seeks again, and each round sees at least three more frames arrive.
  for (double target : {1.0, 0.2, 2.0, 0.5}) {
    ASSERT_TRUE(runMainLoopUntil([&] { return player.currentTime() > 0.3; }));
    player.seek(target);
    const int before = moves;
    ASSERT_TRUE(runMainLoopUntil([&] { return moves > before + 2; }));
  }
  player.pause();
  EXPECT_EQ(player.integerProperty("frame-drop-count"), 0);
}

TEST_F(PlayerHostingViewTest, AClipPlayedAfterTheAreaMovedToANewViewShowsItsPicture) {
  openClip();
  window.unset_child();  // the view goes and lets the area go
  view = nullptr;
  // A GL area's context goes with its realize; mpv's software renderer needs none.
  EXPECT_EQ(area.hasRenderContext(), kind == MpvVideoOutput::Kind::software);
  showNewView();
  openClip();
  expectHues(settledScreenshot(), {{133, 225, Hue::red}, {400, 225, Hue::green}, {666, 225, Hue::blue}});
}

TEST_F(PlayerHostingViewTest, AnItemThatPlayedOnWhileTheAreaWasAwayGetsItsPictureBack) {
  if (kind == MpvVideoOutput::Kind::software) GTEST_SKIP() << "the software picture keeps its context away too";
  openClip();
  player.play();
  window.unset_child();
  view = nullptr;
  // mpv drops the picture once its render context is gone; the sound plays on.
  ASSERT_TRUE(runMainLoopUntil([&] { return selectedVideoTrack() == "no"; }));
  player.pause();
  // Nothing here selects the track again or loads the file, so a higher count means that showing
  // the area in a new view brought the picture back, even while paused.
  const auto before = area.videoFramesRendered();
  showNewView();
  ASSERT_TRUE(runMainLoopUntil([&] { return area.videoFramesRendered() > before; })) << "no picture";
  expectHues(settledScreenshot(), {{133, 225, Hue::red}, {400, 225, Hue::green}, {666, 225, Hue::blue}});
}

TEST_F(PlayerHostingViewTest, AHiddenViewKeepsTheRenderContextAndPlaybackGoesOn) {
  openClip();
  // Hiding leaves the view in its window and the area in the view, unlike `unset_child()`, which
  // destroys the view.
  view->set_visible(false);
  EXPECT_TRUE(area.hasRenderContext());
  const auto framesShown = area.videoFramesRendered();
  player.play();
  // Playback that waited for a frame nobody draws would not get this far.
  ASSERT_TRUE(runMainLoopUntil([&] { return player.currentTime() > 0.5; }));
  player.pause();
  EXPECT_EQ(area.videoFramesRendered(), framesShown);  // taken unseen

  view->set_visible(true);
  EXPECT_TRUE(area.hasRenderContext());
  expectHues(settledScreenshot(), {{133, 225, Hue::red}, {400, 225, Hue::green}, {666, 225, Hue::blue}});
}

TEST_F(PlayerHostingViewTest, AViewShownAgainTakesTheAreaBackAndStartsOver) {
  openClip();
  view->setDisplayMode(PortraitDisplayMode::manual);
  // At this pan the crop would show red, so the green row at the end proves that the pan was reset
  // in the picture too, not just in the value.
  view->setHorizontalPan(1);
  view->set_visible(false);
  {
    Gtk::Window other;
    other.set_decorated(false);
    other.set_default_size(320, 180);
    auto* borrower = Gtk::make_managed<PlayerHostingView>(player, area, faces);
    other.set_child(*borrower);
    other.present();
    ASSERT_TRUE(waitForFrames(*borrower, 2));
    // One container lies between the area and the view that hosts it, hence the parent of the
    // parent.
    EXPECT_EQ(area.widget().get_parent()->get_parent(), borrower);
  }
  // The borrower has gone with its window by now. Becoming visible again is all it takes for the
  // first view to fetch the area.
  view->set_visible(true);
  EXPECT_EQ(view->displayMode(), PortraitDisplayMode::manual);
  EXPECT_EQ(view->horizontalPan(), 0);
  const WidgetScreenshot shot = settledScreenshot();
  EXPECT_GE(shot.shareOfRow(Hue::green, 225, static_cast<int>(std::ceil(cropLeft)), static_cast<int>(cropRight)), 0.9);
}

// The rules of the modes, without a picture: a view that is never shown.
class PlayerHostingViewModeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { gtkTestApplication(); }

  MpvMediaPlayer player{MpvMediaPlayer::Options{"null", "null"}};
  MpvVideoArea area{player};
  ScriptedFaceSource faces;
  ManualScheduler scheduler;
  // A plain member here, not owned by a window. As the last one it is destroyed first, while the
  // player, area, faces and scheduler it was given still exist.
  PlayerHostingView view{player, area, faces, scheduler};
};

// One switch of mode, and whether a pan of 0.5 set before it is still there afterwards.
struct ModeChange {
  PortraitDisplayMode from;
  PortraitDisplayMode to;
  bool keepsPan;
};

class PlayerHostingViewModeChangeTest : public PlayerHostingViewModeTest,
                                        public ::testing::WithParamInterface<ModeChange> {};

TEST_P(PlayerHostingViewModeChangeTest, ResetsThePanOnlyForFillAndRotate) {
  view.setDisplayMode(GetParam().from);
  view.setHorizontalPan(0.5);
  view.setDisplayMode(GetParam().to);
  EXPECT_EQ(view.displayMode(), GetParam().to);
  EXPECT_EQ(view.horizontalPan(), GetParam().keepsPan ? 0.5 : 0.0);
  EXPECT_EQ(view.isFollowingFaces(), GetParam().to == PortraitDisplayMode::smart);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerHostingViewModeChangeTest,
                         ::testing::Values(ModeChange{PortraitDisplayMode::manual, PortraitDisplayMode::fill, false},
                                           ModeChange{PortraitDisplayMode::manual, PortraitDisplayMode::rotate, false},
                                           ModeChange{PortraitDisplayMode::manual, PortraitDisplayMode::smart, true},
                                           ModeChange{PortraitDisplayMode::smart, PortraitDisplayMode::manual, true},
                                           ModeChange{PortraitDisplayMode::manual, PortraitDisplayMode::normal, true},
                                           ModeChange{PortraitDisplayMode::normal, PortraitDisplayMode::manual, true}));

TEST_F(PlayerHostingViewModeTest, FollowsFacesOnlyInSmartReframe) {
  EXPECT_EQ(view.displayMode(), PortraitDisplayMode::normal);
  EXPECT_FALSE(view.isFollowingFaces());

  view.setDisplayMode(PortraitDisplayMode::smart);
  scheduler.advance(std::chrono::milliseconds(300));
  // The same mode again lays out anew but leaves the tick where it was.
  view.setDisplayMode(PortraitDisplayMode::smart);
  // 500 ms have now passed since smart mode was set. Had the second call restarted the tick, it
  // would have run for just 200 ms.
  scheduler.advance(std::chrono::milliseconds(200));
  ASSERT_EQ(faces.pending.size(), 1u);

  // A face right of the middle pans towards the right edge.
  faces.pending.front()(std::vector<FaceBox>{{0.7, 0.4, 0.1, 0.2}});
  // The face's centre is at 0.7 + 0.1 / 2 = 0.75, which asks for a pan of (0.5 − 0.75) × 2 = −0.5.
  // The pan is eased towards that, so only its sign is checked.
  EXPECT_LT(view.horizontalPan(), 0);

  view.setDisplayMode(PortraitDisplayMode::manual);
  EXPECT_FALSE(view.isFollowingFaces());
  // Long enough for further looks if the tick were still running. The count of 1 is the look
  // already answered above.
  scheduler.advance(std::chrono::seconds(2));
  EXPECT_EQ(faces.pending.size(), 1u);
}

}  // namespace
