#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <glibmm/spawn.h>
#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/icontheme.h>
#include <unistd.h>

#include "AppRunner.h"
#include "app/VelmoraApp.h"
#include "platform/Scheduler.h"
#include "platform/Text.h"
#include "support/MediaFixtures.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/RealKeyboard.h"
#include "support/gtk/WindowManager.h"

using namespace std::chrono_literals;

namespace {

// The menu as its user sees it, one line an entry: "Name:" opens a submenu,
// "--" is the divider between two sections, an item reads
// "Label -> action" with its target, if any, after a space.
std::vector<std::string> describe(const Glib::RefPtr<Gio::MenuModel>& menu) {
  std::vector<std::string> lines;
  // True once an earlier entry has given a line. A divider is written only between two sections
  // that both have lines: sections A, empty, B read A, "--", B, since the empty one neither adds a
  // divider nor changes this flag.
  bool anyBefore = false;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    if (auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
      auto inner = describe(section);
      if (anyBefore && !inner.empty()) lines.push_back("--");
      lines.insert(lines.end(), inner.begin(), inner.end());
      anyBefore = anyBefore || !inner.empty();
      continue;
    }
    // The lookup asks for a string, so an entry without a label gives null and reads as empty text
    // instead of failing in the cast.
    const auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VariantType("s"));
    std::string line = label ? Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get() : "";
    if (auto submenu = menu->get_item_link(i, Gio::MenuModel::Link::SUBMENU)) {
      lines.push_back(line + ":");
      // Each level of nesting indents its lines by two more spaces, so "Open Media" stands under
      // "File:" with two.
      for (const auto& inner : describe(submenu)) lines.push_back("  " + inner);
      anyBefore = true;
      continue;
    }
    const auto action = menu->get_item_attribute(i, Gio::MenuModel::Attribute::ACTION, Glib::VariantType("s"));
    if (action) line += " -> " + Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get();
    // Only a target of type double is shown. One of another type would leave the line without a
    // number, and the comparison with the expected menu would then fail.
    if (const auto target = menu->get_item_attribute(i, Gio::MenuModel::Attribute::TARGET, Glib::VariantType("d"))) {
      line += " " + Text::formatNumber(Glib::VariantBase::cast_dynamic<Glib::Variant<double>>(target).get());
    }
    lines.push_back(line);
    anyBefore = true;
  }
  return lines;
}

// What of the window's chrome shows around its content, as "menu bar" (when
// the menu bar is mapped) and the content's place in the window's surface,
// next to the surface's size: "menu bar, content 0,24 700×430 in 700×454".
std::string chrome(MainWindow& window) {
  std::string text;
  for (Gtk::Widget* child = window.get_first_child(); child; child = child->get_next_sibling()) {
    if (GTK_IS_POPOVER_MENU_BAR(child->gobj()) && child->get_mapped()) text += "menu bar, ";
  }
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(window.content().gobj(), GTK_WIDGET(window.gobj()), &bounds)) return text + "?";
  // The surface may hold margins around the window's widget (shadows).
  double x = 0;
  double y = 0;
  window.get_surface_transform(x, y);
  const auto surface = window.get_surface();
  return text + "content " + std::to_string(std::lround(bounds.origin.x + x)) + "," +
         std::to_string(std::lround(bounds.origin.y + y)) + " " + std::to_string(std::lround(bounds.size.width)) +
         "×" + std::to_string(std::lround(bounds.size.height)) + " in " + std::to_string(surface->get_width()) + "×" +
         std::to_string(surface->get_height());
}

class VelmoraAppTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    media = std::make_unique<TemporaryDirectory>();
    clip = makeVideoClip(media->path(), 30, 320, 180);
    otherClip = makeAudioClip(media->path(), 30);
  }
  // The directory is released here, with the suite, and not left to the destruction of statics at
  // process exit.
  static void TearDownTestSuite() { media.reset(); }

  // Runs `app` with the clip, as runApp does, under a window manager: `step`
  // is asked once the window manager frames the main window. False when the
  // display is no X11 one, which the window manager needs.
  static bool runUnderWindowManager(VelmoraApp& app, const std::function<bool(MainWindow&)>& step) {
    bool isX11 = true;
    const int status = runApp(
        app, {clip.string()},
        [&] {
          // Known once GTK has opened the display.
          isX11 = WindowManager::displayIsX11();
          if (!isX11) return true;
          auto& window = *app.mainWindow();
          return WindowManager::shared().manages(window) && step(window);
        },
        std::chrono::seconds(30));
    EXPECT_EQ(status, 0);
    return isX11;
  }
  static constexpr const char* notX11 = "the window manager is an X11 program; this display is not X11";

  static inline std::unique_ptr<TemporaryDirectory> media;
  static inline std::filesystem::path clip;
  static inline std::filesystem::path otherClip;
};

}  // namespace

TEST_F(VelmoraAppTest, TheMenusOfferOpenMediaAndPlaybackWithLiveTitles) {
  VelmoraApp app(testOptions());
  std::vector<std::vector<std::string>> seen;
  int stage = 0;
  const int status = runApp(app, {}, [&] {
    auto& model = *app.model();
    auto& application = *app.application();
    switch (stage++) {
      case 0:
        EXPECT_EQ(app.mainWindow()->get_title(), "Velmora");
        {
          int width = 0;
          int height = 0;
          // The first window of the process gets 700 × 430 below its header
          // bar, whatever the frame adds, once it has been laid out: until
          // then this step comes again.
          auto& content = app.mainWindow()->content();
          if (std::pair(content.get_width(), content.get_height()) != std::pair(700, 430)) {
            stage = 0;
            return false;
          }
          app.mainWindow()->content().get_size_request(width, height);
          EXPECT_EQ(std::pair(width, height), std::pair(520, 360)) << "the smallest content";
        }
        EXPECT_EQ(application.get_accels_for_action("app.open-media"), std::vector<Glib::ustring>{"<Control>o"});
        EXPECT_EQ(application.get_accels_for_action("app.toggle-mute"), std::vector<Glib::ustring>{"<Control>m"});
        EXPECT_EQ(application.get_accels_for_action("win.toggle-full-screen"), std::vector<Glib::ustring>{"F11"});
        seen.push_back(describe(app.menuBar()));
        // Nothing played yet: Play shows the replay toast.
        application.activate_action("toggle-playback");
        EXPECT_EQ(model.toastMessage.get(), "No media or URL is available. Open a file or enter a stream URL.");
        model.play(*Url::fromFilePath(clip.string()), std::nullopt, LiveStream::no);
        return false;
      case 1:
        seen.push_back(describe(app.menuBar()));
        application.activate_action("toggle-playback");
        application.activate_action("toggle-mute");
        return false;
      case 2:
        seen.push_back(describe(app.menuBar()));
        application.activate_action("toggle-mute");
        model.setVolume(0);
        return false;
      case 3:
        seen.push_back(describe(app.menuBar()));
        application.activate_action("skip", Glib::Variant<double>::create(20.0));
        return true;
    }
    return true;
  });
  EXPECT_EQ(status, 0);
  auto expected = [&](const std::string& play, const std::string& mute) {
    return std::vector<std::string>{
        "File:",
        "  Open Media\u2026 -> app.open-media",
        "Playback:",
        "  " + play + " -> app.toggle-playback",
        "  Stop -> app.stop",
        "  --",
        "  Back 5 Seconds -> app.skip -5.0",
        "  Forward 5 Seconds -> app.skip 5.0",
        "  Back 20 Seconds -> app.skip -20.0",
        "  Forward 20 Seconds -> app.skip 20.0",
        "  Back 60 Seconds -> app.skip -60.0",
        "  Forward 60 Seconds -> app.skip 60.0",
        "  " + mute + " -> app.toggle-mute",
        "  --",
        "  Enter Full Screen -> win.toggle-full-screen",
    };
  };
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], expected("Play", "Mute"));
  EXPECT_EQ(seen[1], expected("Pause", "Mute"));
  EXPECT_EQ(seen[2], expected("Play", "Unmute"));
  EXPECT_EQ(seen[3], expected("Play", "Unmute")) << "volume 0 mutes";
}

// F11 and Escape as a user presses them, through the window manager: the
// window goes full screen and comes back, and the Playback menu names the
// way it would go.
TEST_F(VelmoraAppTest, F11TogglesFullScreenEscapeLeavesItAndTheMenuFollows) {
  VelmoraApp app(testOptions());
  RealKeyboard keyboard;
  // Each step: the key to press (none: only wait), and the full screen it
  // leads to.
  struct Step {
    const char* key;
    bool fullScreen;
  };
  const std::vector<Step> steps = {{"F11", true}, {"Escape", false}, {"F11", true}, {"F11", false}};
  std::size_t next = 0;
  bool pressed = false;
  int activeTicks = 0;
  std::vector<std::string> menuItems;
  const auto fullScreenItem = [&] { return describe(app.menuBar()).back(); };
  const bool ran = runUnderWindowManager(app, [&](MainWindow& window) {
    if (pressed) {
      const bool fullScreen = steps[next].fullScreen;
      if (window.is_fullscreen() != fullScreen || *window.state().isFullScreen != fullScreen) return false;
      menuItems.push_back(fullScreenItem());
      pressed = false;
      return ++next == steps.size();
    }
    // The key goes where the focus is.
    if (!window.is_active()) {
      window.present();
      activeTicks = 0;
      return false;
    }
    if (++activeTicks < 10) return false;
    pressed = true;
    EXPECT_TRUE(keyboard.tap(steps[next].key));
    return false;
  });
  if (!ran) GTEST_SKIP() << notX11;
  EXPECT_EQ(next, steps.size());
  const std::string enter = "  Enter Full Screen -> win.toggle-full-screen";
  const std::string exit = "  Exit Full Screen -> win.toggle-full-screen";
  EXPECT_EQ(menuItems, (std::vector<std::string>{exit, enter, exit, enter}));
}

// In full screen only the picture shows, from edge to edge of the screen: no
// menu bar, no header bar, no frame; they come back after it.
TEST_F(VelmoraAppTest, FullScreenShowsTheContentAloneFromEdgeToEdge) {
  VelmoraApp app(testOptions());
  std::vector<std::string> seen;
  int stage = 0;
  Gdk::Rectangle screen;
  const bool ran = runUnderWindowManager(app, [&](MainWindow& window) {
    switch (stage) {
      case 0:
        if (window.content().get_width() <= 0) return false;
        window.get_display()->get_monitor_at_surface(window.get_surface())->get_geometry(screen);
        seen.push_back(chrome(window).substr(0, 8));
        window.fullscreen();
        ++stage;
        return false;
      case 1:
        if (!window.is_fullscreen() || window.get_surface()->get_width() != screen.get_width()) return false;
        // Once the content has been laid out at the new size.
        if (window.content().get_width() < screen.get_width() - 100) return false;
        seen.push_back(chrome(window));
        window.unfullscreen();
        ++stage;
        return false;
      default:
        if (window.is_fullscreen() || window.get_surface()->get_width() >= screen.get_width()) return false;
        seen.push_back(chrome(window).substr(0, 8));
        return true;
    }
  });
  if (!ran) GTEST_SKIP() << notX11;
  const std::string size = std::to_string(screen.get_width()) + "×" + std::to_string(screen.get_height());
  EXPECT_EQ(seen, (std::vector<std::string>{"menu bar", "content 0,0 " + size + " in " + size, "menu bar"}));
}

// Each menu of the menu bar is as tall as what it holds, one item or many.
TEST_F(VelmoraAppTest, TheMenuBarsMenusHoldNoBlankAreaUnderTheirItems) {
  VelmoraApp app(testOptions());
  // For each menu: its scroller's height, and its items' from the first's
  // top to the last's foot.
  std::vector<std::pair<int, int>> heights;
  std::vector<GtkWidget*> menus;
  const int status = runApp(app, {}, [&] {
    if (menus.empty()) {
      GtkWidget* bar = nullptr;
      for (Gtk::Widget* child = app.mainWindow()->get_first_child(); child; child = child->get_next_sibling()) {
        if (GTK_IS_POPOVER_MENU_BAR(child->gobj())) bar = child->gobj();
      }
      if (!bar) return false;
      // Each item of the bar holds its menu.
      for (GtkWidget* item = gtk_widget_get_first_child(bar); item; item = gtk_widget_get_next_sibling(item)) {
        for (GtkWidget* child = gtk_widget_get_first_child(item); child; child = gtk_widget_get_next_sibling(child)) {
          if (GTK_IS_POPOVER(child)) menus.push_back(child);
        }
      }
      return false;
    }
    const std::size_t index = heights.size();
    GtkWidget* menu = menus[index];
    if (!gtk_widget_get_mapped(menu)) {
      gtk_popover_popup(GTK_POPOVER(menu));
      return false;
    }
    GtkWidget* scroller = menu;
    while (scroller && !GTK_IS_SCROLLED_WINDOW(scroller)) scroller = gtk_widget_get_first_child(scroller);
    if (!scroller || gtk_widget_get_height(scroller) <= 0) return false;
    // The model buttons are the items; the scroller holds them all.
    std::vector<GtkWidget*> pending{scroller};
    double top = 1e9;
    double bottom = -1e9;
    while (!pending.empty()) {
      GtkWidget* widget = pending.back();
      pending.pop_back();
      graphene_rect_t bounds;
      if (std::string_view(gtk_widget_get_css_name(widget)) == "modelbutton" && gtk_widget_get_mapped(widget) &&
          gtk_widget_compute_bounds(widget, scroller, &bounds)) {
        top = std::min<double>(top, bounds.origin.y);
        bottom = std::max<double>(bottom, bounds.origin.y + bounds.size.height);
      }
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        pending.push_back(child);
      }
    }
    heights.emplace_back(gtk_widget_get_height(scroller), static_cast<int>(std::lround(bottom - top)));
    gtk_popover_popdown(GTK_POPOVER(menu));
    return heights.size() == menus.size();
  });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(heights.size(), 2u) << "File and Playback";
  for (std::size_t index = 0; index < heights.size(); ++index) {
    EXPECT_EQ(heights[index].first, heights[index].second) << "menu " << index;
  }
}

TEST_F(VelmoraAppTest, TheApplicationInstallsItsStyleAtStartUp) {
  VelmoraApp app(testOptions());
  bool symbolFound = false;
  const int status = runApp(app, {}, [&] {
    // Asked while the window still exists, because the icon theme belongs to the window's display.
    symbolFound = Gtk::IconTheme::get_for_display(app.mainWindow()->get_display())
                      ->has_icon("velmora-play-rectangle-symbolic");
    return true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(symbolFound) << "the placeholder's own symbol is found";
}

// A launch that plays a file pays for no web engine and no face finding:
// WebKit is loaded with the first web view, OpenCV with the first picture
// searched for faces.
TEST_F(VelmoraAppTest, AFileOnTheCommandLinePlaysInTheWindowWithoutLoadingWebKitOrOpenCv) {
  VelmoraApp app(testOptions());
  // Both flags start as true, so a run that ends before the libraries were looked at fails the
  // test instead of passing it.
  bool webKitLoaded = true;
  bool openCvLoaded = true;
  const int status = runApp(app, {clip.string()}, [&] {
    // Waits until playback has really moved on, so that whatever playing a file loads is already
    // mapped when the list is read.
    if (app.model()->currentTime.get() <= 0.3) return false;
    // Linux lists every file mapped into the process here, shared libraries included, so a part of
    // the library's file name is enough to find it.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    webKitLoaded = mapped.find("libwebkitgtk") != std::string::npos;
    openCvLoaded = mapped.find("libopencv") != std::string::npos;
    return true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(webKitLoaded);
  EXPECT_FALSE(openCvLoaded);
}

// A store's last write, queued as the window closes, is on disk once the
// application has ended, in the order it was queued.
TEST_F(VelmoraAppTest, WritesQueuedAtExitAreFinishedBeforeTheProcessEnds) {
  VelmoraApp app(testOptions());
  TemporaryDirectory folder;
  const auto file = folder / "written.txt";
  const int status = runApp(app, {}, [&] {
    EXPECT_EQ(&app.mainWindow()->snifferWindowController().services().persistence, app.persistence())
        << "the finder writes through the application's queue";
    for (const char* part : {"first ", "second"}) {
      app.persistence()->submit([file, part] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::ofstream(file, std::ios::app) << part;
      });
    }
    return true;
  });
  EXPECT_EQ(status, 0);
  std::ifstream written(file);
  const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "first second");
}

// A launch with a file starts it before the window is built; the window
// still comes whole, its sidebar too, and shows the file's picture.
TEST_F(VelmoraAppTest, AFileOnTheCommandLineShowsItsPictureInTheWholeWindow) {
  VelmoraApp app(testOptions(Gio::Application::Flags::NON_UNIQUE, {"libmpv", "null"}));
  bool sidebarAsked = false;
  const int status = runApp(app, {clip.string()}, [&] {
    MainWindow& window = *app.mainWindow();
    if (!sidebarAsked) {
      sidebarAsked = true;
      window.state().toggleSidebarFromButton();
    }
    return app.videoArea()->videoFramesRendered() > 3 && window.sidebarRevealer().get_child_revealed() &&
           window.sidebar().get_mapped() && window.controlBar().get_mapped();
  });
  EXPECT_EQ(status, 0);
}

TEST_F(VelmoraAppTest, ASecondLaunchHandsItsFileToTheRunningWindow) {
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.isRunning()) << "dbus-daemon could not be started";
  // The helper's default is NON_UNIQUE, under which each launch would be an application of its
  // own. Uniqueness goes through the session bus, which is why a private one is started first.
  auto options = testOptions(Gio::Application::Flags::NONE);
  const std::string id = options.applicationID;
  VelmoraApp app(std::move(options));
  bool launched = false;
  int windowsSeen = 0;
  std::string title;
  const int status = runApp(app, {clip.string()}, [&] {
    // The step comes again on every tick, so the flag keeps it from starting more than one second
    // process.
    if (!launched) {
      launched = true;
      // The second process takes the same application id as the one running here, so it finds that
      // one on the bus and passes the file to it.
      std::vector<std::string> argv = {VELMORA_BINARY, "--gapplication-app-id=" + id, otherClip.string()};
      // Does not wait for the child: this main loop has to keep running to answer it.
      Glib::spawn_async("", argv);
      return false;
    }
    // Both values are read again on each tick before the condition is tested, so those kept belong
    // to the tick on which the other clip had become the current one.
    windowsSeen = static_cast<int>(app.application()->get_windows().size());
    title = app.model()->title.get();
    return app.model()->currentURL.get() == Url::fromFilePath(otherClip.string());
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(windowsSeen, 1);
  EXPECT_EQ(title, otherClip.filename().string());
  EXPECT_EQ(app.model(), nullptr) << "the model lives until the application ends";
}
