#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>
#include <mpv/client.h>

#include "platform/ManualScheduler.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/Url.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoArea.h"
#include "surface/PlayerHostingView.h"

namespace {

constexpr int viewWidth = 800;
constexpr int viewHeight = 450;
// The portrait crop of an 800 × 450 view: 9/16 of the height, centred.
constexpr double cropLeft = (viewWidth - viewHeight * 9.0 / 16) / 2;
constexpr double cropRight = viewWidth - cropLeft;

enum class Hue { black, red, green, blue, other };

const char* hueName(Hue hue) {
  switch (hue) {
    case Hue::black: return "black";
    case Hue::red: return "red";
    case Hue::green: return "green";
    case Hue::blue: return "blue";
    case Hue::other: return "other";
  }
  return "?";
}

// What the view shows, read back from the GPU.
class Screenshot {
public:
  explicit Screenshot(Gtk::Widget& widget) : width_(widget.get_width()), height_(widget.get_height()) {
    auto paintable = Gtk::WidgetPaintable::create(widget);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, width_, height_);
    GskRenderNode* node = gtk_snapshot_to_node(snapshot->gobj());
    if (!node) return;
    GskRenderer* renderer = gtk_native_get_renderer(widget.get_native()->gobj());
    const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width_), static_cast<float>(height_));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    gsk_render_node_unref(node);
    stride_ = static_cast<std::size_t>(width_) * 4;
    bytes_.resize(stride_ * static_cast<std::size_t>(height_));
    gdk_texture_download(texture, bytes_.data(), stride_);
    g_object_unref(texture);
  }

  Hue hueAt(int x, int y) const {
    if (bytes_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return Hue::other;
    // Cairo's ARGB32 in memory on a little-endian machine: B, G, R, A.
    const guchar* pixel = &bytes_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4];
    const int blue = pixel[0];
    const int green = pixel[1];
    const int red = pixel[2];
    const auto high = [](int value) { return value >= 150; };
    const auto low = [](int value) { return value <= 100; };
    if (red <= 40 && green <= 40 && blue <= 40) return Hue::black;
    if (high(red) && low(green) && low(blue)) return Hue::red;
    if (low(red) && high(green) && low(blue)) return Hue::green;
    if (low(red) && low(green) && high(blue)) return Hue::blue;
    return Hue::other;
  }

  // The share of the pixels of row `y` from `left` to `right` that show `hue`.
  double shareOfRow(Hue hue, int y, int left, int right) const {
    int matching = 0;
    for (int x = left; x < right; ++x) matching += hueAt(x, y) == hue ? 1 : 0;
    return static_cast<double>(matching) / std::max(right - left, 1);
  }

private:
  int width_;
  int height_;
  std::size_t stride_ = 0;
  std::vector<guchar> bytes_;
};

struct Probe {
  int x;
  int y;
  Hue hue;
};

void expectHues(const Screenshot& screenshot, const std::vector<Probe>& probes) {
  for (const auto& probe : probes) {
    EXPECT_STREQ(hueName(screenshot.hueAt(probe.x, probe.y)), hueName(probe.hue))
        << "at " << probe.x << ", " << probe.y;
  }
}

// A face finder that answers only when the test says so.
class ScriptedFaceSource final : public FaceSource {
public:
  void findFaces(Completion completion) override { pending.push_back(std::move(completion)); }
  std::vector<Completion> pending;
};

// Lets `count` frames of the widget's clock pass, so that what was changed
// before is laid out and drawn.
bool waitForFrames(Gtk::Widget& widget, int count) {
  auto remaining = std::make_shared<int>(count);
  widget.add_tick_callback([remaining](const Glib::RefPtr<Gdk::FrameClock>&) { return --*remaining > 0; });
  return runMainLoopUntil([remaining] { return *remaining <= 0; });
}

class PlayerHostingViewTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    gtkTestApplication();
    clipDirectory_ = new TemporaryDirectory;
    clip_ = new std::filesystem::path(makeThreeColourClip(clipDirectory_->path(), 3, 480, 270));
  }
  static void TearDownTestSuite() {
    delete clip_;
    delete clipDirectory_;
  }

  void SetUp() override {
    window.set_decorated(false);
    window.set_default_size(viewWidth, viewHeight);
    showNewView();
  }

  void showNewView() {
    view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
    window.set_child(*view);
    window.present();
  }

  // Opens the clip paused: mpv still shows its first frame.
  void openClip() {
    const auto before = area.videoFramesRendered();
    player.pause();
    player.replaceCurrentItem(*Url::fromFilePath(clip_->string()));
    ASSERT_TRUE(runMainLoopUntil([&] {
      return area.videoFramesRendered() > before && player.presentationSize().width > 0 &&
             view->get_width() == viewWidth && view->get_height() == viewHeight;
    })) << "no picture";
  }

  Screenshot settledScreenshot() {
    EXPECT_TRUE(waitForFrames(*view, 3));
    return Screenshot(*view);
  }

  std::string selectedVideoTrack() {
    char* text = mpv_get_property_string(player.handle(), "vid");
    std::string selected = text ? text : "";
    mpv_free(text);
    return selected;
  }

  static TemporaryDirectory* clipDirectory_;
  static std::filesystem::path* clip_;

  // Torn down from the bottom up: the window lets the area go, the area frees
  // its render context, then the player goes.
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  MpvVideoArea area{player};
  ScriptedFaceSource faces;
  Gtk::Window window;
  PlayerHostingView* view = nullptr;
};

TemporaryDirectory* PlayerHostingViewTest::clipDirectory_ = nullptr;
std::filesystem::path* PlayerHostingViewTest::clip_ = nullptr;

TEST_F(PlayerHostingViewTest, NormalShowsTheWholePicture) {
  openClip();
  const Screenshot shot = settledScreenshot();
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

TEST_F(PlayerHostingViewTest, PortraitFillShowsTheMiddleInsideTheCrop) {
  openClip();
  view->setDisplayMode(PortraitDisplayMode::fill);
  const Screenshot shot = settledScreenshot();
  const int left = static_cast<int>(std::ceil(cropLeft));
  const int right = static_cast<int>(cropRight);
  EXPECT_GE(shot.shareOfRow(Hue::green, 225, left + 2, right - 2), 0.98);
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

TEST_F(PlayerHostingViewTest, PortraitRotateTurnsThePictureClockwise) {
  openClip();
  view->setDisplayMode(PortraitDisplayMode::rotate);
  const Screenshot shot = settledScreenshot();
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
  const Screenshot shot = settledScreenshot();
  const int left = static_cast<int>(std::ceil(cropLeft));
  const int right = static_cast<int>(cropRight);
  EXPECT_GE(shot.shareOfRow(GetParam().shown, 225, left, right), 0.8);
  expectHues(shot, {{400, 225, GetParam().shown}, {left - 4, 225, Hue::black}, {right + 4, 225, Hue::black}});
}

// +1 shows the left edge of the picture, −1 the right one.
INSTANTIATE_TEST_SUITE_P(Pans, PlayerHostingViewPanTest,
                         ::testing::Values(PanCase{1, Hue::red}, PanCase{0, Hue::green}, PanCase{-1, Hue::blue}));

TEST_F(PlayerHostingViewTest, AClipPlayedAfterTheAreaMovedToANewViewShowsItsPicture) {
  openClip();
  window.unset_child();  // the view goes and lets the area go
  view = nullptr;
  EXPECT_FALSE(area.hasRenderContext());
  showNewView();
  openClip();
  expectHues(settledScreenshot(), {{133, 225, Hue::red}, {400, 225, Hue::green}, {666, 225, Hue::blue}});
}

TEST_F(PlayerHostingViewTest, AnItemThatPlayedOnWhileTheAreaWasAwayGetsItsPictureBack) {
  openClip();
  player.play();
  window.unset_child();
  view = nullptr;
  // mpv drops the picture once its render context is gone; the sound plays on.
  ASSERT_TRUE(runMainLoopUntil([&] { return selectedVideoTrack() == "no"; }));
  player.pause();
  const auto before = area.videoFramesRendered();
  showNewView();
  ASSERT_TRUE(runMainLoopUntil([&] { return area.videoFramesRendered() > before; })) << "no picture";
  expectHues(settledScreenshot(), {{133, 225, Hue::red}, {400, 225, Hue::green}, {666, 225, Hue::blue}});
}

TEST_F(PlayerHostingViewTest, AHiddenViewKeepsTheRenderContextAndPlaybackGoesOn) {
  openClip();
  view->set_visible(false);
  EXPECT_TRUE(area.hasRenderContext());
  const auto framesShown = area.videoFramesRendered();
  player.play();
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
    EXPECT_EQ(area.get_parent()->get_parent(), borrower);
  }
  view->set_visible(true);
  EXPECT_EQ(view->displayMode(), PortraitDisplayMode::manual);
  EXPECT_EQ(view->horizontalPan(), 0);
  const Screenshot shot = settledScreenshot();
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
  PlayerHostingView view{player, area, faces, scheduler};
};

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
  scheduler.advance(std::chrono::milliseconds(200));
  ASSERT_EQ(faces.pending.size(), 1u);

  // A face right of the middle pans towards the right edge.
  faces.pending.front()(std::vector<FaceBox>{{0.7, 0.4, 0.1, 0.2}});
  EXPECT_LT(view.horizontalPan(), 0);

  view.setDisplayMode(PortraitDisplayMode::manual);
  EXPECT_FALSE(view.isFollowingFaces());
  scheduler.advance(std::chrono::seconds(2));
  EXPECT_EQ(faces.pending.size(), 1u);
}

}  // namespace
