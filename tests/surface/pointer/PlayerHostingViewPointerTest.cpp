#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/ScopedConnection.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/RealPointer.h"
#include "support/gtk/ScreenPosition.h"
#include "support/gtk/WindowManager.h"
#include "surface/MpvVideoArea.h"
#include "surface/PlayerHostingView.h"

namespace {

using Button = RealPointer::Button;

constexpr int viewWidth = 480;
constexpr int viewHeight = 270;

// A face finder that never answers: Smart Reframe leaves the pan alone.
class SilentFaceSource final : public FaceSource {
public:
  void findFaces(Completion) override {}
};

// The view's own click gesture: the one that counts the presses.
Glib::RefPtr<Gtk::GestureClick> primaryClickGesture(Gtk::Widget& widget) {
  const auto controllers = widget.observe_controllers();
  for (guint index = 0; index < controllers->get_n_items(); ++index) {
    auto click = std::dynamic_pointer_cast<Gtk::GestureClick>(controllers->get_object(index));
    if (click && click->get_button() == GDK_BUTTON_PRIMARY) return click;
  }
  return {};
}

ScreenPoint offsetBy(ScreenPoint point, int across, int down) { return {point.x + across, point.y + down}; }

// The native view alone in an undecorated window, clicked and dragged with
// the real pointer under a real window manager.
class PlayerHostingViewPointerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { gtkTestApplication(); }

  static WindowManager& windowManager() { return WindowManager::shared(); }

  void SetUp() override {
    if (!WindowManager::displayIsX11()) {
      GTEST_SKIP() << "the real pointer and the window manager are X11 programs; this display is not X11";
    }
    ASSERT_TRUE(windowManager().isRunning()) << "openbox did not take the display";
    window.set_decorated(false);
    window.set_default_size(viewWidth, viewHeight);
    view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
    window.set_child(*view);
    window.present();
    ASSERT_TRUE(runMainLoopUntil([&] {
      return windowManager().manages(window) && view->get_width() == viewWidth && view->get_height() == viewHeight;
    })) << "the window was not placed";
    clickToken = NotificationCenter::defaultCenter().addObserver(
        NotificationName::playerSurfaceClicked, [&](const Notification& note) { clicks.push_back(note.object); });
  }

  void TearDown() override {
    // The X server keeps a button down after xdotool ends: one left down by a
    // failed step would hold the next test's pointer.
    if (primaryDown_) pointer.release(Button::primary);
  }

  bool pressPrimary() {
    primaryDown_ = pointer.press(Button::primary);
    return primaryDown_;
  }
  bool releasePrimary() {
    primaryDown_ = false;
    return pointer.release(Button::primary);
  }

  ScreenPoint inView(double x, double y) { return screenPosition(*view, x, y); }
  ScreenPoint windowOrigin() { return screenPosition(window); }

  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  MpvVideoArea area{player};
  SilentFaceSource faces;
  Gtk::Window window;
  PlayerHostingView* view = nullptr;
  RealPointer pointer;
  bool primaryDown_ = false;
  std::vector<const void*> clicks;
  NotificationCenter::Token clickToken;
};

TEST_F(PlayerHostingViewPointerTest, AClickPostsOnceWithTheWindow) {
  ASSERT_TRUE(pointer.moveTo(inView(240, 135)));
  ASSERT_TRUE(pointer.click(Button::primary));
  ASSERT_TRUE(runMainLoopUntil([&] { return !clicks.empty(); })) << "the click never arrived";
  drainMainLoop();
  EXPECT_EQ(clicks, (std::vector<const void*>{&window}));
  EXPECT_FALSE(window.is_fullscreen());
}

TEST_F(PlayerHostingViewPointerTest, ADoubleClickPostsOnceAndTogglesFullScreen) {
  // GTK counts the presses of a double click on until the view's click
  // gesture stops, the double-click time after the last press.
  const auto clickGesture = primaryClickGesture(*view);
  ASSERT_TRUE(clickGesture);
  int clickGestureStops = 0;
  const ScopedConnection stopped = clickGesture->signal_stopped().connect([&] { ++clickGestureStops; });

  ASSERT_TRUE(pointer.moveTo(inView(240, 135)));
  ASSERT_TRUE(pointer.click(Button::primary, 2));
  ASSERT_TRUE(runMainLoopUntil([&] { return window.is_fullscreen() && view->get_width() > viewWidth; }));
  EXPECT_EQ(clicks, (std::vector<const void*>{&window})) << "only the first press posts";

  // Two presses more before the gesture stopped would be presses 3 and 4.
  ASSERT_TRUE(runMainLoopUntil([&] { return clickGestureStops > 0; }));
  // Full screen grew the window under a still pointer; without a motion
  // first, GTK now and then cancels the next press there.
  ASSERT_TRUE(pointer.moveTo(inView(view->get_width() / 2.0 + 40, view->get_height() / 2.0 + 40)));
  ASSERT_TRUE(pointer.click(Button::primary, 2));
  ASSERT_TRUE(runMainLoopUntil([&] { return !window.is_fullscreen() && view->get_width() == viewWidth; }));
  EXPECT_EQ(clicks, (std::vector<const void*>{&window, &window}));
}

struct DragCase {
  std::string name;
  PortraitDisplayMode mode;
  // Whether the drag pans the picture; else it moves the window.
  bool pans;
};

void PrintTo(const DragCase& dragCase, std::ostream* stream) { *stream << dragCase.name; }

class PlayerHostingViewDragTest : public PlayerHostingViewPointerTest,
                                  public ::testing::WithParamInterface<DragCase> {};

TEST_P(PlayerHostingViewDragTest, PansInManualReframeAndMovesTheWindowOtherwise) {
  view->setDisplayMode(GetParam().mode);
  const ScreenPoint origin = windowOrigin();
  const ScreenPoint start = inView(120, 135);
  ASSERT_TRUE(pointer.moveTo(start));
  ASSERT_TRUE(pressPrimary());
  // Every press posts, that of a drag too; it tells the press has arrived.
  ASSERT_TRUE(runMainLoopUntil([&] { return clicks.size() == 1; }));

  // Right by 0.35 of the view's width moves the pan from 0 to 1, and the
  // picture follows each step; the height plays no part.
  const int across = static_cast<int>(std::lround(viewWidth * 0.35 * 0.5));
  const int down = 40;
  const auto panReaches = [&](double pan) {
    return runMainLoopUntil([&] { return std::abs(view->horizontalPan() - pan) < 0.01; });
  };
  ASSERT_TRUE(pointer.moveTo(offsetBy(start, across / 2, down / 2)));
  if (GetParam().pans) {
    EXPECT_TRUE(panReaches(0.25)) << "the pan is " << view->horizontalPan();
  }
  const ScreenPoint end = offsetBy(start, across, down);
  ASSERT_TRUE(pointer.moveTo(end));
  if (GetParam().pans) {
    EXPECT_TRUE(panReaches(0.5)) << "the pan is " << view->horizontalPan();
  } else {
    const ScreenPoint movedOrigin = offsetBy(origin, across, down);
    // The window manager takes the move over from GTK and follows the pointer
    // from its next motion on, which may come after the last one above.
    const bool moved = runMainLoopUntil([&] {
      const ScreenPoint now = windowOrigin();
      if (std::abs(now.x - movedOrigin.x) <= 2 && std::abs(now.y - movedOrigin.y) <= 2) return true;
      pointer.moveTo(offsetBy(end, 1, 0));
      pointer.moveTo(end);
      return false;
    });
    EXPECT_TRUE(moved) << "the window is at " << windowOrigin().x << ", " << windowOrigin().y << ", not near "
                       << movedOrigin.x << ", " << movedOrigin.y;
  }
  ASSERT_TRUE(releasePrimary());
  drainMainLoop();

  if (GetParam().pans) {
    EXPECT_EQ(windowOrigin(), origin) << "the window stays put";
  } else {
    EXPECT_EQ(view->horizontalPan(), 0) << "the picture stays put";
  }
  EXPECT_EQ(clicks, (std::vector<const void*>{&window}));
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerHostingViewDragTest,
                         ::testing::Values(DragCase{"ManualReframe", PortraitDisplayMode::manual, true},
                                           DragCase{"Normal", PortraitDisplayMode::normal, false},
                                           DragCase{"SmartReframe", PortraitDisplayMode::smart, false}),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

}  // namespace
