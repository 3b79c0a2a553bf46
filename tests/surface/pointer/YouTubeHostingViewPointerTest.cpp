/*
 * Clicks a small local page in a YouTubeHostingView with the real X11 pointer and compares two
 * records of each press: the array the page fills from its mousedown listener, and the
 * playerSurfaceClicked notifications gathered in the fixture. Set-up must finish placing the
 * window and loading the page before the pointer moves. The test then waits for the page's array
 * to grow after each click, and only then looks at the notifications.
 */
#include <chrono>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "platform/NotificationCenter.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/RealPointer.h"
#include "support/gtk/ScreenPosition.h"
#include "support/gtk/WindowManager.h"
#include "surface/WebPageProbe.h"
#include "surface/YouTubeHostingView.h"

namespace {

using Button = RealPointer::Button;

// Notes the button of every press that reaches the page, and keeps WebKit's
// own context menu away, which would take the pointer.
constexpr const char* pressRecordingPage = R"html(<!DOCTYPE html>
<html><head><style>html, body { margin: 0; width: 100%; height: 100%; background: #000; }</style></head>
<body><script>
window.pressedButtons = [];
document.addEventListener('mousedown', function (event) { pressedButtons.push(event.button); });
document.addEventListener('contextmenu', function (event) { event.preventDefault(); });
</script></body></html>)html";

class YouTubeHostingViewPointerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { gtkTestApplication(); }

  static WindowManager& windowManager() { return WindowManager::shared(); }

  void SetUp() override {
    if (!WindowManager::displayIsX11()) {
      GTEST_SKIP() << "the real pointer and the window manager are X11 programs; this display is not X11";
    }
    ASSERT_TRUE(windowManager().isRunning()) << "openbox did not take the display";
    window.set_decorated(false);
    window.set_default_size(480, 270);
    window.set_child(view);
    window.present();
    view.loadHTML(pressRecordingPage, "http://127.0.0.1/");
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return windowManager().manages(window) && view.get_width() == 480 && view.finishedLoadCount() > 0; },
        std::chrono::seconds(30)))
        << "the page was not shown";
    // Observed only once the page is up, so the list holds nothing posted during set-up.
    clickToken = NotificationCenter::defaultCenter().addObserver(
        NotificationName::playerSurfaceClicked, [&](const Notification& note) { clicks.push_back(note.object); });
  }

  // view is declared after window and so is destroyed before it; the child is taken out while both
  // still exist.
  ~YouTubeHostingViewPointerTest() override {
    window.unset_child();
    window.destroy();
  }

  Gtk::Window window;
  YouTubeHostingView view;
  WebPageProbe page{view};
  RealPointer pointer;
  std::vector<const void*> clicks;
  NotificationCenter::Token clickToken;
};

TEST_F(YouTubeHostingViewPointerTest, OnlyAPrimaryPressPostsAndEveryPressReachesThePage) {
  ASSERT_TRUE(pointer.moveTo(screenPosition(view, 240, 135)));
  // The page numbers the buttons from 0: primary, middle, secondary.
  ASSERT_TRUE(pointer.click(Button::secondary));
  // The array is never cleared, so the awaited length rises by one with each click.
  ASSERT_TRUE(page.waitUntil("pressedButtons.length === 1"));
  ASSERT_TRUE(pointer.click(Button::middle));
  ASSERT_TRUE(page.waitUntil("pressedButtons.length === 2"));
  EXPECT_EQ(clicks, std::vector<const void*>{}) << "a secondary or middle click posts nothing";

  ASSERT_TRUE(pointer.click(Button::primary));
  ASSERT_TRUE(page.waitUntil("pressedButtons.length === 3"));
  // The clicks went secondary, middle, primary, which the page numbers 2, 1, 0; the array keeps
  // that order.
  EXPECT_EQ(page.value("pressedButtons"), nlohmann::json::array({2, 1, 0}));
  // One entry after three clicks: the primary press alone posted, with the window as the note's
  // object.
  EXPECT_EQ(clicks, (std::vector<const void*>{&window}));
}

}  // namespace
