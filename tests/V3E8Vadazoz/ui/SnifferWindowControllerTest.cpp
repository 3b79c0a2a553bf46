#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>

#include "V3E8Vadazoz/ui/SnifferView.h"
#include "V3E8Vadazoz/ui/SnifferWindowController.h"
#include "platform/FileRevealer.h"
#include "platform/GObjectPtr.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/ChildProcess.h"
#include "support/gtk/FinderPageScript.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/RealKeyboard.h"
#include "support/gtk/WindowManager.h"
#include "toolkit/Alert.h"
#include "toolkit/FinderWebView.h"

// Last: Xlib defines macros (None, Status, True …) that clash with C++ names.
#include <gdk/x11/gdkx.h>

// Sizes in failure messages as the settings write them.
void PrintTo(const SnifferPanelSize& size, std::ostream* out) { *out << '"' << size.storedText() << '"'; }

namespace {

// Both requests are swallowed, so a download manager under test can ask for a file to be revealed
// without a file manager opening on the test machine.
class NoRevealer final : public FileRevealer {
public:
  void revealFile(const std::filesystem::path&) override {}
  void openFolder(const std::filesystem::path&) override {}
};

// What the main window hands the finder.
struct FinderServices {
  // Whatever a test left queued is written before the settings go.
  ~FinderServices() { persistence.drain(); }

  // With the default scheduler a delayed hide runs as the main loop turns; with a ManualScheduler
  // it waits until the test advances the clock.
  SnifferWindowController::Services services(Scheduler& scheduler = Scheduler::main()) {
    return {downloads, store, chooser, persistence, scheduler, defaults, notifications};
  }

  // The order of these members matters: each one is built from those above it, and they are
  // destroyed from the bottom up. The directory comes first so that it is still there when
  // everything that might touch the settings file has gone.
  TemporaryDirectory settings;
  UserDefaults defaults{settings / "defaults.json"};
  SoupHttpClient http;
  NoRevealer revealer;
  M3U8DownloadManager downloads{{http, defaults, revealer}};
  LocalM3UStore store{defaults};
  ScriptedFileChooser chooser;
  NotificationCenter notifications;
  // Stays on the main scheduler even when services() is given a manual one. A test therefore waits
  // for a settings write by running the main loop or calling drain(), not by advancing its clock.
  SerialQueue persistence{Scheduler::main()};
};

// GTK, with a window manager on an X11 display. Every test of the process
// shows its windows under the same one: a window shown without one first
// would keep a later one from being managed.
Glib::RefPtr<Gtk::Application> displayWithWindowManager() {
  auto application = gtkTestApplication();
  // On a display other than X11 no window manager is started and the caller still gets its
  // application; tests that cannot do without one check displayIsX11() themselves and skip.
  if (WindowManager::displayIsX11()) WindowManager::shared();
  return application;
}

// Compares addresses, so another window with the same title or size does not count as a match.
bool isApplicationWindow(Gtk::Application& application, Gtk::Window& window) {
  const auto windows = application.get_windows();
  return std::find(windows.begin(), windows.end(), &window) != windows.end();
}

// The root view as the panel sees it, standing in for the finder's tabs:
// every pause they are asked for goes into `events`, with whether the panel
// still showed.
class TabsStandIn final : public SnifferPanelContent {
public:
  // Holds both by reference: the controller owns this object through its content, and `events`
  // belongs to the LoggedPanel around them, which declares it before the controller so that it is
  // destroyed later.
  TabsStandIn(SnifferWindowController& controller, std::vector<std::string>& events)
      : controller_(controller), events_(events) {}
  Gtk::Widget& widget() override { return view_; }
  void pauseAllMedia() override { events_.push_back(shownOrHidden("pause")); }

  // Reads the visibility at the moment of the call, which is what turns the log into a proof of
  // order: "pause shown" means the pause came before the hide, "pause hidden" after it. The panel
  // must exist by then, as its pointer is dereferenced unchecked.
  std::string shownOrHidden(const std::string& event) const {
    return event + (controller_.panel()->get_visible() ? " shown" : " hidden");
  }

private:
  SnifferWindowController& controller_;
  std::vector<std::string>& events_;
  Gtk::Box view_;
};

// The panel over a main window, with its tabs standing in, its
// announcements and its pauses logged in `events` in order.
struct LoggedPanel {
  LoggedPanel(Gtk::Window& mainWindow, FinderServices& finder, Scheduler& scheduler)
      : controller(mainWindow, finder.services(scheduler),
                   [this](SnifferWindowController& owner, SnifferWindowPort::OpenStream) {
                     // Ownership goes to the controller with the return; the raw pointer kept in
                     // `standIn` is for logging and for checking that the same content comes back
                     // after a hide.
                     auto tabs = std::make_unique<TabsStandIn>(owner, events);
                     standIn = tabs.get();
                     return tabs;
                   }),
        announcement(finder.notifications.addObserver(NotificationName::snifferWindowDidClose, [this](auto&) {
          events.push_back(standIn->shownOrHidden("announce"));
        })) {}

  // Only valid after the first show, since the controller has no panel until then.
  Gtk::Window& panel() { return *controller.panel(); }

  // `events` and `standIn` stand above the controller because its content factory writes to both:
  // they are initialised before it and outlive it. The observer's token comes last, so it is
  // released before the controller and the log it writes to.
  std::vector<std::string> events;
  TabsStandIn* standIn = nullptr;
  SnifferWindowController controller;
  NotificationCenter::Token announcement;
};

// Both entries end in "shown", so a hide that came before either step would fail the comparison,
// as would a swapped order or a repeated entry.
const std::vector<std::string> hideInOrder{"announce shown", "pause shown"};

// Measures the display's first monitor, in GDK's application pixels, the same unit as a window's
// default size, so the two can be compared directly.
SnifferPanelSize screen(Gtk::Window& window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.gobj()));
  GListModel* monitors = gdk_display_get_monitors(display);
  // g_list_model_get_item returns a new reference, which adopt() takes over without adding
  // another; otherwise the monitor would leak.
  const auto monitor = GObjectPtr<GdkMonitor>::adopt(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)));
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor.get(), &geometry);
  return {geometry.width, geometry.height};
}

// GTK keeps a window's default size up to date as the user resizes it and still reports it while
// the window is hidden, so the tests can use it as the size to be remembered.
SnifferPanelSize defaultSize(Gtk::Window& window) {
  SnifferPanelSize size;
  window.get_default_size(size.width, size.height);
  return size;
}

}  // namespace

TEST(SnifferWindowControllerTest, TheFirstShowBuildsThePanelOnceAndLaterShowsBringTheSameOneBack) {
  auto application = displayWithWindowManager();
  Gtk::ApplicationWindow mainWindow;
  mainWindow.set_application(application);
  mainWindow.present();
  std::vector<std::string> opened;
  // Declared outside the inner block so that the controller is gone before the services it was
  // given and before the main window is destroyed.
  FinderServices finder;
  {
    SnifferWindowController controller(mainWindow, finder.services());
    EXPECT_EQ(controller.panel(), nullptr) << "making the controller makes no window";
    // No handler has been given yet, so this stream goes nowhere. The final comparison of `opened`
    // confirms it: "early.m3u8" is neither delivered at once nor kept for the handler that show()
    // brings.
    controller.openStream(*Url::parse("http://h.example.com/early.m3u8"), std::nullopt);

    controller.show([&](const Url& url, const std::optional<std::string>& name) {
      opened.push_back("first " + url.lastPathComponent() + " " + name.value_or("-"));
    });
    Gtk::Window* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    // Noted before the close so that the second show can be compared on the C object too, not just
    // on the address of its C++ wrapper.
    GtkWindow* panelObject = panel->gobj();
    EXPECT_EQ(panel->get_title(), "D3O8 Zodova Vavivo");
    EXPECT_EQ(panel->get_transient_for(), &mainWindow);
    EXPECT_FALSE(panel->get_modal());
    ASSERT_TRUE(runMainLoopUntil([&] { return panel->get_mapped(); }));

    panel->close();
    // The hide comes on a later turn of the main loop, so it has to be waited for here rather than
    // checked straight after close().
    ASSERT_TRUE(runMainLoopUntil([&] { return !panel->get_visible(); }));
    EXPECT_EQ(controller.panel(), panel) << "closing only hides the panel";

    // This handler is passed while one is already set. It must not replace it, so "second" may
    // never appear in `opened`.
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

TEST(SnifferWindowControllerTest, AStoredSizeIsReadOnlyWhenItIsTwoPlainNumbers) {
  struct Case {
    const char* stored;
    std::optional<SnifferPanelSize> size;
  };
  // The accepted form is two positive decimal numbers with exactly one space between them. A sign,
  // a leading zero, an exponent or space at either end makes it void, even where a lenient parser
  // would read 900. The upper limit is inclusive: "1 100000" passes and "900 100001" does not. The
  // twenty nines do not fit in 64 bits, so they check that overflow is refused and not wrapped
  // round to some usable number.
  const Case cases[] = {
      {"1100 800", SnifferPanelSize{1100, 800}},
      {"1 100000", SnifferPanelSize{1, 100'000}},
      {"", std::nullopt},
      {"900", std::nullopt},
      {"900x700", std::nullopt},
      {"900  700", std::nullopt},
      {" 900 700", std::nullopt},
      {"900 700 ", std::nullopt},
      {"900 700 10 10", std::nullopt},
      {"-900 700", std::nullopt},
      {"+900 700", std::nullopt},
      {"0900 700", std::nullopt},
      {"0 700", std::nullopt},
      {"900 100001", std::nullopt},
      {"99999999999999999999 700", std::nullopt},
      {"9e2 700", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SnifferPanelSize::parse(c.stored), c.size) << '"' << c.stored << '"';
    if (c.size) {
      // Whatever parses must be written back character for character, so a size that is read and
      // saved again does not change the settings.
      EXPECT_EQ(c.size->storedText(), c.stored);
    }
  }
}

// The panel's first size on the real display, from what the settings hold,
// within the monitor and never below the smallest.
TEST(SnifferWindowControllerTest, ThePanelOpensAtItsStoredSizeWithinTheScreen) {
  auto application = displayWithWindowManager();
  Gtk::ApplicationWindow mainWindow;
  mainWindow.set_application(application);
  mainWindow.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return mainWindow.get_mapped(); }));
  const SnifferPanelSize monitor = screen(mainWindow);
  // A precondition of the table below: on a smaller monitor the stored 900 by 700 would itself be
  // cut down, and that case could no longer show a size being taken over unchanged.
  ASSERT_GE(monitor.width, 1000);
  ASSERT_GE(monitor.height, 700);
  // With nothing usable stored the panel opens at 1100 by 800, each side cut to the monitor by
  // itself. On a 1280 by 720 monitor that gives 1100 by 720.
  const SnifferPanelSize initial{std::min(1100, monitor.width), std::min(800, monitor.height)};
  struct Case {
    std::optional<std::string> stored;
    SnifferPanelSize size;
  };
  // One case for each way a size is settled: nothing stored, a size that fits, one too large on
  // both sides, one below the minimum, and text that is no size. On a 1280 by 800 monitor the
  // third stores "1680 1100" and expects 1280 by 800; "100 100" is raised to 820 by 640, while the
  // unreadable text counts as nothing stored.
  const Case cases[] = {
      {std::nullopt, initial},
      {"900 700", {900, 700}},
      {SnifferPanelSize{monitor.width + 400, monitor.height + 300}.storedText(), monitor},
      {"100 100", {820, 640}},
      {"{\"x\": 10}", initial},
  };
  for (const Case& c : cases) {
    // New services for each case bring a new settings directory, so a size saved by one panel
    // cannot reach the next.
    FinderServices finder;
    if (c.stored) finder.defaults.setString("Velmora.V3E8VadazozWindow", *c.stored);
    SnifferWindowController controller(mainWindow, finder.services());
    controller.show({});
    EXPECT_EQ(defaultSize(*controller.panel()), c.size) << c.stored.value_or("none");
    int minimumWidth = 0;
    int minimumHeight = 0;
    // The minimum is a size request on the panel's child, not on the window, so it also limits
    // later resizing and not just the first size.
    controller.panel()->get_child()->get_size_request(minimumWidth, minimumHeight);
    EXPECT_EQ(minimumWidth, 820);
    EXPECT_EQ(minimumHeight, 640);
  }
  mainWindow.destroy();
}

TEST(SnifferWindowControllerTest, OpeningAStreamPlaysItFirstThenAnnouncesPausesAndHides) {
  auto application = displayWithWindowManager();
  Gtk::ApplicationWindow mainWindow;
  mainWindow.set_application(application);
  mainWindow.present();
  FinderServices finder;
  // Never advanced in this test: whatever the controller put off would still be pending at the
  // end, so the checks below can tell a hide done inside openStream() from one that was only
  // scheduled.
  ManualScheduler scheduler;
  {
    LoggedPanel logged(mainWindow, finder, scheduler);
    logged.controller.show([&](const Url& url, const std::optional<std::string>& name) {
      logged.events.push_back(logged.standIn->shownOrHidden("play " + url.lastPathComponent() + " " +
                                                            name.value_or("-")));
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return logged.panel().get_mapped(); }));
    // A second show with another handler, this time while the panel is visible. The events below
    // contain no "second", so the first handler is kept here as well.
    logged.controller.show([&](const Url&, const std::optional<std::string>&) { logged.events.push_back("second"); });

    logged.controller.openStream(*Url::parse("http://h.example.com/live/index.m3u8"), "News");
    // "play" also ends in "shown": the handler gets the stream while the panel is still up, and
    // the announcement and the pause follow before it goes.
    EXPECT_EQ(logged.events, (std::vector<std::string>{"play index.m3u8 News shown", "announce shown", "pause shown"}));
    EXPECT_FALSE(logged.panel().get_visible()) << "hidden at once, not on a later turn";
    EXPECT_FALSE(logged.controller.isHidePending());
    // Nothing may stay queued, or a leftover hide could close the panel after it has been shown
    // again.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
  }
  mainWindow.destroy();
}

// The panel as the main window makes it: its tabs, where Ctrl+T, pressed as
// a user does, opens another tab from the address field and from the page,
// and the first tab keeps its page meanwhile.
TEST(SnifferWindowControllerTest, ThePanelHoldsTheFindersTabsAndCtrlTOpensAnotherWhereverTheFocusIs) {
  auto application = displayWithWindowManager();
  if (!WindowManager::displayIsX11()) GTEST_SKIP() << "the window manager is an X11 program; this display is not X11";
  Gtk::ApplicationWindow mainWindow;
  mainWindow.set_application(application);
  mainWindow.present();
  FinderServices finder;
  // Held by pointer so that it can be destroyed before the main window at the end of the test.
  auto controller = std::make_unique<SnifferWindowController>(mainWindow, finder.services(),
                                                              SnifferView::panelContent());
  controller->show({});
  auto* view = dynamic_cast<SnifferView*>(&controller->content()->widget());
  ASSERT_NE(view, nullptr);
  // Key presses go to whichever window has the focus, so the panel must be managed and active, not
  // merely visible, before any key is sent.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return view->isReady() && WindowManager::shared().manages(*controller->panel()) && controller->panel()->is_active();
  }, std::chrono::seconds(30)));
  TestHttpServer site;
  site.serve("/page.html", {200, "<!DOCTYPE html><title>Kept</title><body>kept", "text/html"});
  // The result comes back as JSON text, which is why the strings expected below carry their own
  // quotation marks.
  const auto evaluate = [&](std::size_t index, const std::string& script) {
    return pageScriptValue(view->tab(index).webView(), script);
  };
  view->tab(0).manager().navigate(site.url("/page.html"));
  ASSERT_TRUE(runMainLoopUntil([&] { return view->tabButton(0).caption() == "Kept"; }, std::chrono::seconds(20)));
  // A property set on the page's window object lives only as long as that document. A reload would
  // lose it even though the title and text looked the same.
  ASSERT_EQ(evaluate(0, "window.kept = 'state of the page'"), "\"state of the page\"");
  RealKeyboard keyboard;
  // Two places for the focus: a GTK entry, and inside a web view, where the page could take the
  // key for itself. By the second step the tab opened by the first is selected, so the focus goes
  // into that new tab's page.
  const std::function<void()> focus[] = {
      [&] { view->controls()->addressField().grab_focus(); },
      [&] { view->selectedTab().webView().child_focus(Gtk::DirectionType::TAB_FORWARD); },
  };
  // Starts from one tab: step 0 must end with two tabs and index 1 selected, step 1 with three
  // tabs and index 2.
  for (std::size_t step = 0; step < std::size(focus); ++step) {
    SCOPED_TRACE(step);
    focus[step]();
    // Lets the change of focus take effect first; otherwise the key could still reach the widget
    // that had it before.
    drainMainLoop();
    ASSERT_TRUE(keyboard.tap("ctrl+t"));
    EXPECT_TRUE(runMainLoopUntil([&] { return view->tabCount() == step + 2; }));
    EXPECT_EQ(view->selectedIndex(), step + 1);
  }
  view->selectTab(0);
  EXPECT_EQ(evaluate(0, "window.kept"), "\"state of the page\"") << "the same document, never loaded again";
  EXPECT_EQ(site.requestCount("/page.html"), 1);
  controller.reset();
  mainWindow.destroy();
}

namespace {

// The panel over a main window under a real window manager, which moves the
// focus between them as a user's clicks would. Hides wait on a manual clock,
// so each test says when the hide's turn comes.
class SnifferPanelFocusTest : public testing::Test {
public:
  // Runs before the first fixture object is made. The main window is a plain member, constructed
  // before SetUp(), so GTK has to be initialised by then.
  static void SetUpTestSuite() { displayWithWindowManager(); }

  void SetUp() override {
    // After a skip or a failed assertion here the test body is not run, but TearDown() still is,
    // with `logged_` possibly empty; resetting an empty pointer does no harm.
    if (!WindowManager::displayIsX11()) GTEST_SKIP() << "the window manager is an X11 program; this display is not X11";
    ASSERT_TRUE(WindowManager::shared().isRunning()) << "openbox did not take the display";
    mainWindow_.set_application(gtkTestApplication());
    mainWindow_.set_default_size(500, 400);
    mainWindow_.present();
    ASSERT_TRUE(runMainLoopUntil([&] { return WindowManager::shared().manages(mainWindow_); }));
    logged_ = std::make_unique<LoggedPanel>(mainWindow_, finder_, scheduler_);
    showPanel();
  }

  void TearDown() override {
    // The panel is transient for the main window and its controller was built on it, so they go
    // first.
    logged_.reset();
    mainWindow_.destroy();
  }

  Gtk::Window& panel() { return logged_->panel(); }
  SnifferWindowController& controller() { return logged_->controller; }
  std::vector<std::string>& events() { return logged_->events; }

  // Waits until the panel really has the focus, because only then is a later loss of it a change
  // the controller can notice. A failed assertion leaves just this helper; the calling test
  // carries on.
  void showPanel() {
    controller().show({});
    ASSERT_TRUE(runMainLoopUntil([&] { return WindowManager::shared().manages(panel()) && panel().is_active(); }));
  }
  // What a click into the main window does.
  void activateMainWindow() {
    mainWindow_.present();
    // The two windows learn of the change separately, so both sides are awaited; otherwise the
    // panel might not yet have seen its loss of focus when the test goes on.
    ASSERT_TRUE(runMainLoopUntil([&] { return mainWindow_.is_active() && !panel().is_active(); }));
  }
  // Checks the hide that a loss of focus just asked for, and the next show.
  void loseFocusAndHide();
  // The hide's turn, with the focus events before it taken in.
  void runHideTurn() {
    // Focus events still waiting in the main loop must reach the controller before the clock
    // moves, or the hide would be decided on an outdated idea of which window is active.
    drainMainLoop();
    scheduler_.advance(SnifferWindowController::hideDelay);
  }

  // Declared first and so destroyed last, after the panel and the services that may still hold
  // work on it.
  ManualScheduler scheduler_;
  Gtk::ApplicationWindow mainWindow_;
  FinderServices finder_;
  std::unique_ptr<LoggedPanel> logged_;
};

}  // namespace

TEST_F(SnifferPanelFocusTest, LosingTheFocusToTheMainWindowHidesThePanelOnALaterTurn) {
  activateMainWindow();
  loseFocusAndHide();
}

// Another program's window takes the focus: Velmora has no active window.
TEST_F(SnifferPanelFocusTest, SwitchingToAnotherApplicationHidesThePanel) {
  // The process lives until the end of the test, so the foreign window is still there while the
  // hide is decided and when the panel is shown again.
  ChildProcess other({"xmessage", "-name", "another-application", "Another application"});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(runMainLoopUntil([&] { return !panel().is_active(); }));
  // Sets this case apart from the one above: the focus has left the program altogether and not
  // gone to its main window.
  EXPECT_FALSE(mainWindow_.is_active());
  loseFocusAndHide();
}

// Expects the panel to have lost the focus already, with the clock not yet advanced. It first
// checks that the hide is only pending, then runs its turn, and finally shows the panel again, so
// the panel is active when it returns.
void SnifferPanelFocusTest::loseFocusAndHide() {
  EXPECT_TRUE(controller().isHidePending());
  EXPECT_TRUE(panel().get_visible()) << "not inside the focus change";
  EXPECT_TRUE(events().empty());

  runHideTurn();
  EXPECT_EQ(events(), hideInOrder) << "announced and paused before the hide";
  EXPECT_FALSE(panel().get_visible());
  drainMainLoop();
  // A further second on the clock brings out a second hide, had the loss of focus queued more than
  // one.
  scheduler_.advance(std::chrono::seconds(1));
  EXPECT_EQ(events().size(), 2u) << "one hide, one announcement";

  events().clear();
  showPanel();
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(controller().content(), logged_->standIn) << "the same tabs come back";
}

TEST_F(SnifferPanelFocusTest, TheCloseButtonHidesEvenTheActivePanel) {
  // The panel keeps the focus throughout. A hide asked for by a loss of focus is dropped when the
  // panel is active at its turn; one asked for by a close must not be.
  panel().close();
  EXPECT_TRUE(panel().get_visible()) << "the close waits for its turn";
  runHideTurn();
  EXPECT_EQ(events(), hideInOrder);
  EXPECT_FALSE(panel().get_visible());
}

// What keeps a hide from happening: the finder's modal guard, a window of the
// panel's own, or the panel's being active again, whether it holds as the
// focus goes or only by the time the hide's turn comes.
TEST_F(SnifferPanelFocusTest, NoHideUnderTheFindersOwnWindowsOrOnceThePanelIsActiveAgain) {
  struct Case {
    const char* name;
    std::function<void(SnifferPanelFocusTest&)> loseFocus;
  };
  const Case cases[] = {
      {"the guard raised as the focus goes (a file panel of the portal)",
       [](SnifferPanelFocusTest& test) {
         // The hold lasts to the end of the lambda and so covers the hide's turn. Raised before
         // the focus moves, it keeps a hide from being queued at all, unlike the next case, where
         // the hide is already pending and has to be dropped at its turn.
         const ModalGuard::Hold hold = test.controller().modalGuard().raise();
         test.activateMainWindow();
         EXPECT_FALSE(test.controller().isHidePending());
         test.runHideTurn();
       }},
      {"the guard raised before the hide's turn",
       [](SnifferPanelFocusTest& test) {
         test.activateMainWindow();
         const ModalGuard::Hold hold = test.controller().modalGuard().raise();
         test.runHideTurn();
       }},
      {"the guard raised before the close's turn",
       [](SnifferPanelFocusTest& test) {
         // The guard outranks even an explicit close: the request is dropped and not carried out
         // once the guard is lowered.
         test.panel().close();
         const ModalGuard::Hold hold = test.controller().modalGuard().raise();
         test.runHideTurn();
       }},
      {"an alert of the finder's",
       [](SnifferPanelFocusTest& test) {
         Alert alert(test.scheduler_);
         // The alert raises the guard through this pointer, so it has to be set before present().
         alert.setModalGuard(&test.controller().modalGuard());
         alert.present(test.panel(), {.title = "Download Error", .message = "Unknown download error.", .buttons = {{"OK", 1}}, .defaultResponse = 1}, {});
         ASSERT_TRUE(runMainLoopUntil([&] { return alert.shown()->is_active() && !test.panel().is_active(); }));
         test.runHideTurn();
         alert.dismiss();
       }},
      {"a window transient for the panel",
       [](SnifferPanelFocusTest& test) {
         // No guard is involved here; the tie to the panel through set_transient_for is enough to
         // keep it open.
         Gtk::Window dialog;
         dialog.set_transient_for(test.panel());
         dialog.present();
         ASSERT_TRUE(runMainLoopUntil([&] { return dialog.is_active() && !test.panel().is_active(); }));
         test.runHideTurn();
         dialog.destroy();
       }},
      {"a window transient for the panel's own dialog, still showing as the main window takes the focus",
       [](SnifferPanelFocusTest& test) {
         Gtk::Window dialog;
         dialog.set_transient_for(test.panel());
         dialog.present();
         Gtk::Window second;
         second.set_transient_for(dialog);
         second.present();
         ASSERT_TRUE(runMainLoopUntil([&] { return second.is_active() && !test.panel().is_active(); }));
         // Neither dialog has the focus now and the main window does. The panel must still stay,
         // because windows that hang from it, directly or through another, are showing.
         test.activateMainWindow();
         test.runHideTurn();
         second.destroy();
         dialog.destroy();
       }},
      {"the globe shows the panel again before the hide's turn",
       [](SnifferPanelFocusTest& test) {
         test.activateMainWindow();
         // Showing a panel that is already visible has to cancel the pending hide, or the panel
         // would vanish just after being asked for.
         test.controller().show({});
         test.runHideTurn();
       }},
      {"the panel active again before the hide's turn",
       [](SnifferPanelFocusTest& test) {
         test.activateMainWindow();
         // Makes sure a hide really was queued, so that the panel's staying open is due to its
         // being active again.
         ASSERT_TRUE(test.controller().isHidePending());
         test.panel().present();
         ASSERT_TRUE(runMainLoopUntil([&] { return test.panel().is_active(); }));
         test.runHideTurn();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.loseFocus(*this);
    // By now the guard is lowered and the dialogs are gone. A hide that had only been postponed
    // would come within this second, so the case passes only if it was dropped.
    drainMainLoop();
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_TRUE(panel().get_visible());
    EXPECT_TRUE(events().empty());
    events().clear();
    // Gives the focus back to the panel, from which the next case starts.
    showPanel();
  }
}

// The size the user gives the panel is written once the resize rests, or at
// once as it hides, and comes back with the next start.
TEST_F(SnifferPanelFocusTest, TheSizeIsWrittenAfterAResizeAndAtAHideAndComesBack) {
  const auto resize = [&](int width, int height) {
    // As the window manager resizes it for a user's drag.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(panel().gobj()));
    // Resizing the X window itself makes GTK take the new size from outside, as with a drag;
    // setting the default size from the program would not go that way.
    XResizeWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface),
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    ASSERT_TRUE(runMainLoopUntil([&] { return panel().get_width() == width && panel().get_height() == height; }))
        << panel().get_width() << " × " << panel().get_height();
  };
  const auto stored = [&] { return finder_.defaults.string("Velmora.V3E8VadazozWindow"); };
  const auto written = [&] {
    // An idle queue alone proves nothing, as it is also idle before a write has been queued; the
    // value has to be there as well.
    return runMainLoopUntil([&] { return finder_.persistence.isIdle() && stored().has_value(); });
  };

  resize(900, 650);
  EXPECT_EQ(stored(), std::nullopt) << "not at every step of a drag";
  // The controller has to hear of the new size before the clock moves, so that the save delay is
  // running when it is advanced.
  drainMainLoop();
  scheduler_.advance(SnifferWindowController::sizeSaveDelay);
  ASSERT_TRUE(written());
  EXPECT_EQ(stored(), defaultSize(panel()).storedText());
  // Kept so that the write made at the hide can be told from this one.
  const SnifferPanelSize firstSize = defaultSize(panel());

  resize(960, 670);
  panel().close();
  runHideTurn();
  ASSERT_FALSE(panel().get_visible());
  // The setting already holds a value from the first resize, so written() would succeed at once;
  // waiting for a different text waits for the second write.
  ASSERT_TRUE(runMainLoopUntil([&] { return finder_.persistence.isIdle() && stored() != firstSize.storedText(); }));
  const SnifferPanelSize hiddenSize = defaultSize(panel());
  EXPECT_EQ(stored(), hiddenSize.storedText());

  // The next start reads the same settings file.
  logged_.reset();
  // A second object over the same file sees what was written to disk, not what the first one holds
  // in memory.
  UserDefaults restarted(finder_.defaults.file());
  {
    // The services are listed by hand because services() would pass on the old settings object;
    // everything else is the same.
    SnifferWindowController controller(mainWindow_, {finder_.downloads, finder_.store, finder_.chooser,
                                                     finder_.persistence, scheduler_, restarted,
                                                     finder_.notifications});
    controller.show({});
    EXPECT_EQ(defaultSize(*controller.panel()), hiddenSize);
    // The default size is what was asked for; this checks that the window manager really gave the
    // panel that size.
    EXPECT_TRUE(runMainLoopUntil([&] {
      return controller.panel()->get_width() == hiddenSize.width && controller.panel()->get_height() == hiddenSize.height;
    })) << controller.panel()->get_width() << " × " << controller.panel()->get_height();
  }
  // What the second panel queued is written before its settings go.
  finder_.persistence.drain();
}
