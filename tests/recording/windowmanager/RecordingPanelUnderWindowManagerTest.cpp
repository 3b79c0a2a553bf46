#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "platform/GLibPtr.h"
#include "recording/PlayerRecordingController.h"
#include "recording/RecordingPanelWindow.h"
#include "support/MainLoop.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/ScreenPosition.h"
#include "support/gtk/WindowManager.h"

// After the toolkit headers: Xlib defines macros that clash with them.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#include <unistd.h>

namespace {

constexpr int recordingCount = 10;
constexpr unsigned long everyDesktop = 0xFFFFFFFF;

// The 32-bit values of the window's property `name` of `type`, as the window
// manager keeps it; none when it has no such property.
std::vector<unsigned long> windowProperty(Display* display, ::Window xid, const char* name, Atom type) {
  Atom foundType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, xid, XInternAtom(display, name, False), 0, 32, False, type, &foundType, &format,
                         &count, &remaining, &data) == Success &&
      foundType == type && format == 32) {
    // Xlib hands 32-bit values out as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long index = 0; index < count; ++index) values.push_back(longs[index] & 0xFFFFFFFF);
  }
  if (data) XFree(data);
  return values;
}

bool hasState(Display* display, ::Window xid, const char* name) {
  const auto states = windowProperty(display, xid, "_NET_WM_STATE", XA_ATOM);
  return std::find(states.begin(), states.end(), XInternAtom(display, name, False)) != states.end();
}

// The desktop the window manager keeps the window on; 0xFFFFFFFF for all.
unsigned long windowDesktop(Display* display, ::Window xid) {
  const auto desktop = windowProperty(display, xid, "_NET_WM_DESKTOP", XA_CARDINAL);
  return desktop.size() == 1 ? desktop.front() : 0;
}

class RecordingPanelUnderWindowManagerTest : public ::testing::Test {
protected:
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();

  RecordingPanelUnderWindowManagerTest() {
    mainWindow_.set_default_size(640, 400);
    mainWindow_.present();
  }
  ~RecordingPanelUnderWindowManagerTest() override { mainWindow_.hide(); }

  Gtk::Window mainWindow_;
  RecordingPanelWindow panel_{mainWindow_};
  TemporaryDirectory directory_;
  ScriptedCaptureProvider provider_;
  ScriptedDestinationChooser chooser_;
  PlayerRecordingController controller_{PlayerRecordingController::Services{provider_, chooser_, panel_}};
};

}  // namespace

// Each recording shows the panel anew: the window manager takes it over and
// keeps running, and the panel ends up 18 px inside the top-right corner of
// the work area, above other windows and on every desktop (openbox keeps no
// sticky state but a desktop of "all").
TEST_F(RecordingPanelUnderWindowManagerTest, EveryRecordingShowsThePanelInItsCornerAndKeptAbove) {
  ASSERT_TRUE(WindowManager::displayIsX11());
  auto& windowManager = WindowManager::shared();
  ASSERT_TRUE(windowManager.isRunning()) << "openbox did not take the display";
  ASSERT_TRUE(runMainLoopUntil([&] { return windowManager.manages(mainWindow_); }));
  Display* display = gdk_x11_display_get_xdisplay(mainWindow_.get_display()->gobj());

  int atCorner = 0;
  for (int recording = 1; recording <= recordingCount; ++recording) {
    SCOPED_TRACE("recording " + std::to_string(recording));
    controller_.toggleRecording(PlayerRecordingQuality::normal);
    ASSERT_TRUE(chooser_.isAsking());
    chooser_.answer(RecordingDestinationChooser::Choice{directory_ / ("take " + std::to_string(recording) + ".mp4"), ""});
    ASSERT_TRUE(runMainLoopUntil([&] { return *controller_.state == PlayerRecordingState::recording; }));
    Gtk::Window* window = panel_.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(runMainLoopUntil([&] { return windowManager.manages(*window); }))
        << "the window manager never took the panel over";
    const ::Window xid = gdk_x11_surface_get_xid(window->get_surface()->gobj());

    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(mainWindow_.get_display()->gobj(),
                                                             mainWindow_.get_surface()->gobj());
    ASSERT_NE(monitor, nullptr);
    GdkRectangle area{};
    gdk_x11_monitor_get_workarea(monitor, &area);
    // The frame's top-right corner, whatever frame the window manager draws.
    const auto frameCorner = [&] {
      const auto extents = windowProperty(display, xid, "_NET_FRAME_EXTENTS", XA_CARDINAL);
      const ScreenPoint client = screenPosition(*window);
      if (extents.size() != 4) return ScreenPoint{client.x + window->get_width(), client.y};
      return ScreenPoint{client.x + window->get_width() + static_cast<int>(extents[1]),
                         client.y - static_cast<int>(extents[2])};
    };
    const ScreenPoint corner{area.x + area.width - 18, area.y + 18};
    const bool placed = runMainLoopUntil([&] {
      return frameCorner() == corner && hasState(display, xid, "_NET_WM_STATE_ABOVE") &&
             windowDesktop(display, xid) == everyDesktop;
    }, std::chrono::seconds(3));
    if (placed) ++atCorner;
    EXPECT_TRUE(placed) << "frame corner at " << frameCorner().x << ", " << frameCorner().y << "; above "
                        << hasState(display, xid, "_NET_WM_STATE_ABOVE") << ", desktop "
                        << windowDesktop(display, xid);
    EXPECT_TRUE(windowManager.isRunning()) << "the window manager went away";

    provider_.captures.back()->deliverFrames(2);
    controller_.stopRecording();
    ASSERT_TRUE(runMainLoopUntil([&] { return *controller_.state == PlayerRecordingState::idle; },
                                 std::chrono::seconds(30)));
    EXPECT_TRUE(windowManager.isRunning()) << "the window manager went away";
    if (!windowManager.isRunning()) break;
  }
  RecordProperty("panels_at_corner", atCorner);
  std::printf("The panel was at its corner in %d of %d recordings; the window manager %s.\n", atCorner,
              recordingCount, windowManager.isRunning() ? "kept running" : "went away");
}

// An X server of the test's own, so that the window manager started on it
// manages no other test's windows.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  std::vector<std::string> arguments{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"};
  std::vector<char*> serverArgv;
  for (auto& argument : arguments) serverArgv.push_back(argument.data());
  serverArgv.push_back(nullptr);
  GPid server = 0;
  int output = -1;
  GErrorOwner error;
  if (!g_spawn_async_with_pipes(nullptr, serverArgv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &server,
                                nullptr, &output, nullptr, error.out())) {
    std::fprintf(stderr, "Could not start Xvfb: %s\n", error.get()->message);
    return 1;
  }
  // Xvfb writes its display number once it takes connections.
  std::string number;
  char character = 0;
  while (::read(output, &character, 1) == 1 && character != '\n') number += character;
  ::close(output);
  if (number.empty()) {
    std::fprintf(stderr, "Xvfb named no display\n");
    return 1;
  }
  g_setenv("DISPLAY", (":" + number).c_str(), TRUE);
  const int result = RUN_ALL_TESTS();
  ::kill(server, SIGTERM);
  g_spawn_close_pid(server);
  return result;
}
