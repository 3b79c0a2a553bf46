/*
 * Drives a RecordingPanelWindow through a running GTK main loop and checks its look, its stop
 * button and, on X11, its window properties and position. The fixture presents a main window and
 * builds the panel on it. Each test shows the panel, waits with runMainLoopUntil for the state it
 * needs and then inspects the widgets the panel hands out. The panel's window exists only between
 * show() and hide(), so a pointer taken from window() must not be used after hiding.
 */
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "recording/RecordingPanelWindow.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/ScreenPosition.h"
#include "support/gtk/WindowManager.h"

// After the toolkit headers: Xlib defines macros that clash with them.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

namespace {

// One width of the panel: `text` replaces the first text once the panel is up, and `expectedWidth`
// has to hold both before and after that change.
struct PanelLook {
  const char* caseName;
  RecordingPanelPort::Width width;
  const char* text;
  int expectedWidth;
};

class RecordingPanelWindowTest : public ::testing::Test {
protected:
  // GTK is set up before the members' windows are made.
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();

  RecordingPanelWindowTest() {
    mainWindow_.set_default_size(400, 300);
    mainWindow_.present();
  }
  ~RecordingPanelWindowTest() override { mainWindow_.hide(); }

  // Declared before panel_, which keeps to this window: members are built in this order and
  // destroyed in reverse, so the panel goes first.
  Gtk::Window mainWindow_;
  RecordingPanelWindow panel_{mainWindow_};
};

class RecordingPanelWindowLookTest : public RecordingPanelWindowTest,
                                     public ::testing::WithParamInterface<PanelLook> {};

}  // namespace

TEST_P(RecordingPanelWindowLookTest, ShowsItsTextAtItsSizeInAWindowOfItsOwn) {
  panel_.show(GetParam().width, "REC  00:00", [] {});
  Gtk::Window* window = panel_.window();
  ASSERT_NE(window, nullptr);
  // Mapping and size allocation happen on later main-loop turns, so the sizes below mean nothing
  // until both are done.
  ASSERT_TRUE(runMainLoopUntil([&] { return window->get_mapped() && window->get_width() > 0; }));
  EXPECT_NE(window, &mainWindow_);
  EXPECT_FALSE(window->get_decorated());
  EXPECT_FALSE(window->get_resizable());
  EXPECT_EQ(window->get_width(), GetParam().expectedWidth);
  EXPECT_EQ(window->get_height(), RecordingPanelWindow::height);
  EXPECT_EQ(panel_.label()->get_text(), "REC  00:00");
  EXPECT_TRUE(panel_.label()->has_css_class("velmora-recording-panel-time"));
  EXPECT_EQ(panel_.stopButton()->get_label(), "Stop Recording");

  panel_.setText(GetParam().text);
  EXPECT_EQ(panel_.label()->get_text(), GetParam().text);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel_.label()->get_width() > 0; }));
  // A GTK window grows to fit its content, so a text too long for the panel would show up here as
  // a larger width.
  EXPECT_EQ(window->get_width(), GetParam().expectedWidth) << "the text fits";

  panel_.hide();
  EXPECT_EQ(panel_.window(), nullptr);
  // Hiding a panel that is already hidden has to be harmless.
  panel_.hide();
}

INSTANTIATE_TEST_SUITE_P(Widths, RecordingPanelWindowLookTest,
                         ::testing::Values(PanelLook{"narrow", RecordingPanelPort::Width::narrow, "REC  59:59",
                                                     RecordingPanelWindow::narrowWidth},
                                           PanelLook{"wide", RecordingPanelPort::Width::wide,
                                                     "REC  00:01  •  LEFT  29:59", RecordingPanelWindow::wideWidth}),
                         [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(RecordingPanelWindowTest, ItsButtonStopsOnALaterTurnAndNeverAfterHide) {
  int stops = 0;
  // The handler hides the panel from inside its own stop callback, so the panel must survive
  // losing its window there.
  panel_.show(RecordingPanelPort::Width::narrow, "REC  00:00", [&] {
    ++stops;
    panel_.hide();
  });
  // Clicked as by the pointer, in this turn.
  g_signal_emit_by_name(panel_.stopButton()->gobj(), "clicked");
  // Emitting a signal runs its handlers before returning, so a direct call of the stop handler
  // would already have counted 1.
  EXPECT_EQ(stops, 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return stops == 1; }));
  EXPECT_EQ(panel_.window(), nullptr);

  panel_.show(RecordingPanelPort::Width::wide, "REC  00:00", [&] { ++stops; });
  g_signal_emit_by_name(panel_.stopButton()->gobj(), "clicked");
  panel_.hide();
  // The new handler adds 10 so that a leftover click shows whom it reached: 2 would mean the
  // earlier handler ran, 11 the new one.
  panel_.show(RecordingPanelPort::Width::wide, "REC  00:00", [&] { stops += 10; });
  drainMainLoop();
  EXPECT_EQ(stops, 1) << "a click before hide() stops nothing later";
  panel_.hide();
}

TEST_F(RecordingPanelWindowTest, OnX11ItIsAUtilityWindowWithoutFocusInTheTopRightCornerOfTheWorkArea) {
  if (!WindowManager::displayIsX11()) GTEST_SKIP() << "placing the panel needs X11";
  // The main window needs its surface further down, where it decides which monitor's work area
  // counts.
  ASSERT_TRUE(runMainLoopUntil([&] { return mainWindow_.get_mapped(); }));
  panel_.show(RecordingPanelPort::Width::narrow, "REC  00:00", [] {});
  Gtk::Window& window = *panel_.window();
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_mapped(); }));
  EXPECT_EQ(window.get_transient_for(), nullptr);

  GdkSurface* surface = window.get_surface()->gobj();
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const ::Window xid = gdk_x11_surface_get_xid(surface);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Reads at most one 32-bit unit, which is one atom. A missing property also returns Success, but
  // with a count of 0, so the count is checked before the data is read.
  ASSERT_EQ(XGetWindowProperty(display, xid, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM,
                               &type, &format, &count, &remaining, &data),
            Success);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(*reinterpret_cast<Atom*>(data), XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False));
  XFree(data);
  XWMHints* hints = XGetWMHints(display, xid);
  ASSERT_NE(hints, nullptr);
  // The input field of the hints only has a meaning when the InputHint flag is set.
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input);
  XFree(hints);

  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface),
                                                           mainWindow_.get_surface()->gobj());
  ASSERT_NE(monitor, nullptr);
  GdkRectangle area{};
  gdk_x11_monitor_get_workarea(monitor, &area);
  // The panel keeps 18 pixels from the right and top edges. A work area starting at 0, 27 and 1920
  // wide puts its left edge at 1920 - narrowWidth - 18 and its top at 45.
  const ScreenPoint corner{area.x + area.width - RecordingPanelWindow::narrowWidth - 18, area.y + 18};
  // The window manager moves windows asynchronously, so the position is polled until it matches.
  EXPECT_TRUE(runMainLoopUntil([&] { return screenPosition(window) == corner; }))
      << "at " << screenPosition(window).x << ", " << screenPosition(window).y;
  panel_.hide();
}
