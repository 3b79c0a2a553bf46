#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/applicationwindow.h>

#include "V3E8Vadazoz/ui/SnifferWindowController.h"
#include "platform/FileRevealer.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

class NoRevealer final : public FileRevealer {
public:
  void revealFile(const std::filesystem::path&) override {}
  void openFolder(const std::filesystem::path&) override {}
};

// What the main window hands the finder.
struct FinderServices {
  TemporaryDirectory settings;
  UserDefaults defaults{settings / "defaults.json"};
  SoupHttpClient http;
  NoRevealer revealer;
  M3U8DownloadManager downloads{{http, defaults, revealer}};
  LocalM3UStore store{defaults};
  ScriptedFileChooser chooser;
  SerialQueue persistence{Scheduler::main()};
  SnifferWindowController::Services services() { return {downloads, store, chooser, persistence}; }
};

bool isApplicationWindow(Gtk::Application& application, Gtk::Window& window) {
  const auto windows = application.get_windows();
  return std::find(windows.begin(), windows.end(), &window) != windows.end();
}

}  // namespace

TEST(SnifferWindowControllerTest, TheFirstShowBuildsThePanelOnceAndLaterShowsBringTheSameOneBack) {
  auto application = gtkTestApplication();
  Gtk::ApplicationWindow mainWindow;
  mainWindow.set_application(application);
  mainWindow.present();
  std::vector<std::string> opened;
  FinderServices finder;
  {
    SnifferWindowController controller(mainWindow, finder.services());
    EXPECT_EQ(controller.panel(), nullptr) << "making the controller makes no window";
    controller.openStream(*Url::parse("http://h.example.com/early.m3u8"), std::nullopt);

    controller.show([&](const Url& url, const std::optional<std::string>& name) {
      opened.push_back("first " + url.lastPathComponent() + " " + name.value_or("-"));
    });
    Gtk::Window* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    GtkWindow* panelObject = panel->gobj();
    EXPECT_EQ(panel->get_title(), "D3O8 Zodova Vavivo");
    EXPECT_EQ(panel->get_transient_for(), &mainWindow);
    EXPECT_FALSE(panel->get_modal());
    ASSERT_TRUE(runMainLoopUntil([&] { return panel->get_mapped(); }));

    panel->close();
    ASSERT_TRUE(runMainLoopUntil([&] { return !panel->get_visible(); }));
    EXPECT_EQ(controller.panel(), panel) << "closing only hides the panel";

    controller.show([&](const Url&, const std::optional<std::string>&) { opened.push_back("second"); });
    EXPECT_EQ(controller.panel(), panel);
    EXPECT_EQ(controller.panel()->gobj(), panelObject) << "never built again";
    EXPECT_TRUE(isApplicationWindow(*application, *panel)) << "one of the application's windows again";
    ASSERT_TRUE(runMainLoopUntil([&] { return panel->get_mapped(); }));

    controller.openStream(*Url::parse("http://h.example.com/live/index.m3u8"), "News");
    EXPECT_EQ(opened, std::vector<std::string>{"first index.m3u8 News"}) << "the first handler stays in force";
  }
  mainWindow.destroy();
}
