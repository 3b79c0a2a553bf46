#include <gtest/gtest.h>

#include <string>

#include <gdkmm/monitor.h>
#include <gtkmm/box.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/window.h>
#include <unistd.h>
// After gtkmm: Xlib's macros would break its headers.
#include <gdk/x11/gdkx.h>

#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/gtk/ChildProcess.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "window/chrome/WindowContentSizer.h"

namespace {

using namespace std::chrono_literals;

// A window with a header bar over its content, as the main window has, sized
// through the sizer on a clock of the test's own.
class WindowContentSizerTest : public testing::Test {
protected:
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();

  WindowContentSizerTest() {
    window_.set_titlebar(*Gtk::make_managed<Gtk::HeaderBar>());
    window_.set_child(content_);
    window_.set_title(title_);
  }
  ~WindowContentSizerTest() override { window_.hide(); }

  bool contentBecomes(ContentSize size) {
    return runMainLoopUntil([&] {
      scheduler_.runPending();
      return content_.get_width() == size.width && content_.get_height() == size.height;
    });
  }

  void showAt(ContentSize size) {
    window_.present();
    sizer_.applyContentSize(size);
    ASSERT_TRUE(contentBecomes(size)) << content_.get_width() << " × " << content_.get_height();
  }

  // Resizes the window behind GTK's back, as the window manager or the user does.
  // By the window's own X11 id: a search by name walks every window on the
  // display, and one that another test closes meanwhile fails it.
  bool resizeFromOutside(int width, int height) {
    auto* surface = window_.get_surface() ? window_.get_surface()->gobj() : nullptr;
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
    const auto window = std::to_string(gdk_x11_surface_get_xid(surface));
    return ChildProcess({"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)})
        .waitForSuccess();
  }

  const std::string title_ = "velmora-sizer-" + std::to_string(::getpid());
  ManualScheduler scheduler_;
  Gtk::Window window_;
  Gtk::Box content_;
  WindowContentSizer sizer_{window_, content_, scheduler_};
};

TEST_F(WindowContentSizerTest, TheContentGetsTheSizeAskedForBeforeTheWindowIsShown) {
  sizer_.applyContentSize({640, 400});
  window_.present();
  EXPECT_TRUE(contentBecomes({640, 400})) << content_.get_width() << " × " << content_.get_height();
}

TEST_F(WindowContentSizerTest, AShownWindowIsResizedAroundItsContent) {
  showAt({700, 430});
  sizer_.applyContentSize({812, 457});
  EXPECT_TRUE(contentBecomes({812, 457})) << content_.get_width() << " × " << content_.get_height();
  const auto state = sizer_.sizingState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->content, (ContentSize{812, 457}));
  EXPECT_FALSE(state->isInLiveResize);
  EXPECT_FALSE(state->isFullScreen);
  // The frame and the header bar take some of the monitor's width.
  ASSERT_TRUE(state->maximumContentWidth);
  Gdk::Rectangle monitor;
  window_.get_display()->get_monitor_at_surface(window_.get_surface())->get_geometry(monitor);
  EXPECT_LT(*state->maximumContentWidth, monitor.get_width());
  EXPECT_GT(*state->maximumContentWidth, monitor.get_width() - 100);
}

TEST_F(WindowContentSizerTest, AResizeFromOutsideCountsAsLiveFor300Milliseconds) {
  showAt({700, 430});
  // Velmora's own resize is a while ago.
  scheduler_.advance(1s);
  ASSERT_TRUE(resizeFromOutside(1000, 600));
  ASSERT_TRUE(runMainLoopUntil([&] { return content_.get_width() > 900; }));
  EXPECT_TRUE(sizer_.sizingState()->isInLiveResize);
  scheduler_.advance(299ms);
  EXPECT_TRUE(sizer_.sizingState()->isInLiveResize);
  scheduler_.advance(1ms);
  EXPECT_FALSE(sizer_.sizingState()->isInLiveResize);

  // The size asked for before is asked for again, and still reached.
  sizer_.applyContentSize({700, 430});
  EXPECT_TRUE(contentBecomes({700, 430})) << content_.get_width() << " × " << content_.get_height();
  EXPECT_FALSE(sizer_.sizingState()->isInLiveResize);
}

TEST_F(WindowContentSizerTest, TheMinimumContentSizeGrowsTheWindow) {
  showAt({600, 400});
  sizer_.applyMinimumContentSize({780, 360});
  EXPECT_TRUE(runMainLoopUntil([&] { return content_.get_width() == 780; })) << content_.get_width();
  EXPECT_EQ(content_.get_height(), 400);
  EXPECT_FALSE(sizer_.sizingState()->isInLiveResize);
}

TEST_F(WindowContentSizerTest, AWindowGoneReportsNoState) {
  auto window = std::make_unique<Gtk::Window>();
  auto* content = Gtk::make_managed<Gtk::Box>();
  window->set_child(*content);
  WindowContentSizer sizer(*window, *content, scheduler_);
  EXPECT_TRUE(sizer.sizingState());
  window.reset();
  EXPECT_FALSE(sizer.sizingState());
  sizer.applyContentSize({700, 430});
  sizer.applyMinimumContentSize({520, 360});
}

TEST_F(WindowContentSizerTest, TheSizerKeepsNoShownWindowAlive) {
  auto window = std::make_unique<Gtk::Window>();
  auto* content = Gtk::make_managed<Gtk::Box>();
  window->set_child(*content);
  WindowContentSizer sizer(*window, *content, scheduler_);
  window->present();
  ASSERT_TRUE(runMainLoopUntil([&] { return window->get_realized() && content->get_width() > 0; }));
  GtkWindow* toolkitWindow = window->gobj();
  g_object_add_weak_pointer(G_OBJECT(toolkitWindow), reinterpret_cast<gpointer*>(&toolkitWindow));
  window.reset();
  drainMainLoop();
  EXPECT_EQ(toolkitWindow, nullptr) << "the window and its widgets were freed";
  if (toolkitWindow) g_object_remove_weak_pointer(G_OBJECT(toolkitWindow), reinterpret_cast<gpointer*>(&toolkitWindow));
}

}  // namespace
