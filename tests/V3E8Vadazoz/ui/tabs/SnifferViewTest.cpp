#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "V3E8Vadazoz/ui/SnifferView.h"
#include "platform/UserDefaults.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedSaveFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/FinderPageScript.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/FinderWebView.h"

using namespace std::chrono_literals;

namespace {

// The pane's place, telling which tab's streams it was last handed.
class MonitorPane final : public SnifferStreamsPane {
public:
  Gtk::Widget& widget() override { return box_; }
  void setMonitor(SnifferNetworkMonitor& monitor) override { shown = &monitor; }
  SnifferNetworkMonitor* shown = nullptr;

private:
  Gtk::Box box_;
};

// What the root view is handed, on settings of its own.
struct ViewServices {
  SnifferView::Services services() { return {websites, openPanel, savePanel, guard, Scheduler::main(), notifications}; }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  TemporaryDirectory directory;
  UserDefaults defaults{directory / "defaults.json"};
  SerialQueue writes{Scheduler::main()};
  SnifferSavedWebsiteStore websites{defaults, writes};
  ScriptedFileChooser openPanel;
  ScriptedSaveFileChooser savePanel;
  ModalGuard guard;
  NotificationCenter notifications;
};

// The finder's root view in a window of the panel's size, its first tab made.
class ShownView : public ViewServices {
public:
  // `beforeShowing` is handed the window, realized but not yet shown.
  explicit ShownView(const std::function<void(Gtk::Window&)>& beforeShowing = {}) {
    window_.set_default_size(1100, 800);
    window_.set_child(view);
    if (beforeShowing) {
      gtk_widget_realize(GTK_WIDGET(window_.gobj()));
      beforeShowing(window_);
    }
    window_.present();
    EXPECT_TRUE(runMainLoopUntil([&] { return view.isReady() && view.get_height() > 0; }, 30s));
  }
  ~ShownView() {
    window_.unset_child();
    window_.destroy();
    writes.drain();
  }

  // Opens `path` of `server` in tab `index` and waits until it is shown.
  bool open(std::size_t index, const TestHttpServer& server, const std::string& path) {
    const std::string url = server.url(path).absoluteString();
    view.tab(index).manager().navigate(server.url(path));
    return runMainLoopUntil([&] { return evaluate(index, "location.href") == "\"" + url + "\""; }, 20s);
  }

  std::optional<std::string> evaluate(std::size_t index, const std::string& script) {
    return pageScriptValue(view.tab(index).webView(), script);
  }

  bool isShown(std::size_t index) {
    FinderWebView& page = view.tab(index).webView();
    return page.get_opacity() == 1.0 && page.get_can_target() && page.get_can_focus();
  }
  bool isHiddenButAlive(std::size_t index) {
    FinderWebView& page = view.tab(index).webView();
    return page.get_opacity() == 0.0 && !page.get_can_target() && !page.get_can_focus() && page.get_mapped();
  }

  MonitorPane* pane = nullptr;
  SnifferView view{services(),
                   {},
                   [this](SnifferStreamsExpansion&, SnifferWindowPort::OpenStream) {
                     auto made = std::make_unique<MonitorPane>();
                     pane = made.get();
                     return made;
                   }};

private:
  Gtk::Window window_;
};

TestHttpServer::Reply html(const std::string& body) { return {200, body, "text/html"}; }

// Runs `change`, then the main loop until `window` has painted a frame.
bool changeAndPaint(Gtk::Window& window, const std::function<void()>& change) {
  bool painted = false;
  change();
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                            *static_cast<bool*>(data) = true;
                                          }),
                                          &painted);
  const bool done = runMainLoopUntil([&] { return painted; });
  g_signal_handler_disconnect(clock, handler);
  return done;
}

bool webKitIsMapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return mapped.find("libwebkitgtk") != std::string::npos;
}

}  // namespace

TEST(SnifferTabCaptionTest, TheTitleElseTheHostElseTheTypedTextElseNewTab) {
  struct Case {
    const char* title;
    const char* address;
    const char* caption;
  };
  const Case cases[] = {
      {"Page title", "https://example.com/a", "Page title"},
      {"", "  https://example.com:8080/a?b \n", "example.com"},
      {"", " not a url ", "not a url"},
      {"", " \n\t", "New Tab"},
      {"", "\u00A0typed\u2028", "typed"},
      {"", "\u3000\u2029", "New Tab"},
      {"", "", "New Tab"},
  };
  for (const auto& [title, address, caption] : cases) {
    EXPECT_EQ(SnifferTabButton::captionFor(title, address), caption) << '"' << address << '"';
  }
}

// WebKit's module loads only once the view is drawn; then the toolbar comes,
// out of reach, and the first tab with its web view on a later turn.
TEST(SnifferViewTest, TabsKeepTheirPagesAcrossSwitchesAndOnlyTheSelectedOneIsSeenReachedAndInTheToolbar) {
  TestHttpServer server;
  server.serve("/one.html", html("<!DOCTYPE html><title>First page</title><body>one"));
  server.serve("/two.html", html("<!DOCTYPE html><title>Second page</title><body>two"));
  ShownView shown;
  SnifferView& view = shown.view;
  ASSERT_EQ(view.tabCount(), 1u);
  EXPECT_EQ(view.tabButton(0).caption(), "New Tab");
  EXPECT_STREQ(view.newTabButton().get_tooltip_text().c_str(), "Open New Tab (Ctrl+T)");
  ASSERT_TRUE(shown.open(0, server, "/one.html"));
  ASSERT_EQ(shown.evaluate(0, "window.kept = 'state of one'"), "\"state of one\"");

  // A new tab opens its address on a later turn, and is the one shown.
  view.addTab(server.url("/two.html"));
  ASSERT_EQ(view.tabCount(), 2u);
  EXPECT_EQ(view.selectedIndex(), 1u);
  ASSERT_TRUE(runMainLoopUntil([&] { return view.tabButton(1).caption() == "Second page"; }, 20s));
  EXPECT_TRUE(shown.isShown(1));
  EXPECT_TRUE(shown.isHiddenButAlive(0));
  EXPECT_EQ(&view.controls()->manager(), &view.tab(1).manager());

  // The focus leaves the page no longer shown.
  ASSERT_TRUE(view.tab(1).webView().child_focus(Gtk::DirectionType::TAB_FORWARD));
  view.selectTab(0);
  const Gtk::Widget* focus = view.get_root()->get_focus();
  EXPECT_TRUE(focus == nullptr || !focus->is_ancestor(view.tab(1).webView()));
  EXPECT_TRUE(shown.isShown(0));
  EXPECT_TRUE(shown.isHiddenButAlive(1));
  EXPECT_EQ(&view.controls()->manager(), &view.tab(0).manager());
  ASSERT_TRUE(runMainLoopUntil([&] { return view.controls()->addressField().get_text().find("/one.html") != Glib::ustring::npos; }));
  EXPECT_EQ(view.tabButton(0).caption(), "First page");
  // The same document, never loaded again.
  EXPECT_EQ(shown.evaluate(0, "window.kept"), "\"state of one\"");
  EXPECT_EQ(shown.evaluate(1, "document.body.textContent"), "\"two\"");
}

TEST(SnifferViewTest, ClosingATabFixesTheSelectionByIndexAndTheLastOneLeavesOneNewTab) {
  ShownView shown;
  SnifferView& view = shown.view;
  view.addTab();
  view.addTab();
  view.addTab();
  const auto selected = [&] { return &view.selectedTab(); };
  SnifferTab* second = &view.tab(1);
  SnifferTab* third = &view.tab(2);
  SnifferTab* fourth = &view.tab(3);

  // The selected middle tab: the one taking its place.
  view.selectTab(1);
  bool emptiedFirst = false;
  ScopedConnection watch = second->networkMonitor().signalStreamsChanged().connect(
      [&](const auto&) { emptiedFirst = second->networkMonitor().streams().empty(); });
  second->networkMonitor().observe(*Url::parse("https://example.com/live.m3u8"));
  ASSERT_FALSE(emptiedFirst);
  view.closeTab(1);
  EXPECT_TRUE(emptiedFirst) << "its streams go before the tab";
  watch.disconnect();
  ASSERT_EQ(view.tabCount(), 3u);
  EXPECT_EQ(selected(), third);
  EXPECT_TRUE(shown.isShown(1));
  EXPECT_EQ(shown.pane->shown, &third->networkMonitor());

  // One not selected: the selection stays.
  view.closeTab(0);
  EXPECT_EQ(selected(), third);
  // The selected last one: the tab before it.
  view.selectTab(1);
  ASSERT_EQ(selected(), fourth);
  view.closeTab(1);
  EXPECT_EQ(selected(), third);

  view.closeTab(0);
  ASSERT_EQ(view.tabCount(), 1u);
  EXPECT_NE(&view.tab(0), third);
  EXPECT_EQ(view.selectedIndex(), 0u);
  EXPECT_TRUE(shown.isShown(0));
  EXPECT_EQ(view.tabButton(0).caption(), "New Tab");
  EXPECT_EQ(&view.controls()->manager(), &view.tab(0).manager());
  EXPECT_EQ(shown.pane->shown, &view.tab(0).networkMonitor());
}

TEST(SnifferViewTest, LeavingATabPausesItsVideoAndThePanelsHidePausesThoseOfEveryTab) {
  TemporaryDirectory folder;
  const auto clip = makeVideoClip(folder.path(), 30, 160, 120);
  TestHttpServer server;
  server.serveDirectory("/media/", folder.path());
  server.serve("/video.html", html("<!DOCTYPE html><video muted loop src='/media/" + clip.filename().string() +
                                   "'></video><script>document.querySelector('video').play();</script>"));
  ShownView shown;
  SnifferView& view = shown.view;
  view.addTab();
  ASSERT_TRUE(shown.open(0, server, "/video.html"));
  ASSERT_TRUE(shown.open(1, server, "/video.html"));
  const auto paused = [&](std::size_t index) {
    return shown.evaluate(index, "document.querySelector('video').paused");
  };
  const auto play = [&] {
    for (std::size_t index : {0u, 1u}) {
      shown.evaluate(index, "document.querySelector('video').play(); 0");
      ASSERT_TRUE(runMainLoopUntil([&] { return paused(index) == "false"; }, 20s)) << "tab " << index << " plays";
    }
  };
  play();
  shown.notifications.post(NotificationName::snifferWindowDidClose);
  for (std::size_t index : {0u, 1u}) {
    EXPECT_TRUE(runMainLoopUntil([&] { return paused(index) == "true"; }, 20s)) << "tab " << index;
  }
  // Leaving a tab pauses it; the tab selected keeps playing.
  play();
  view.selectTab(0);
  EXPECT_TRUE(runMainLoopUntil([&] { return paused(1) == "true"; }, 20s));
  EXPECT_EQ(paused(0), "false");
  play();
  view.pauseAllMedia();
  for (std::size_t index : {0u, 1u}) {
    EXPECT_TRUE(runMainLoopUntil([&] { return paused(index) == "true"; }, 20s)) << "tab " << index;
  }
}

TEST(SnifferViewTest, TheCollapsedPaneIsExactlyItsStripAndTheWebAreaNeverShrinksBelowItsFloor) {
  ShownView shown;
  SnifferView& view = shown.view;
  Gtk::Widget& pane = view.streamsPane().widget();
  ASSERT_TRUE(runMainLoopUntil([&] { return pane.get_height() > 0; }));
  EXPECT_GE(pane.get_height(), SnifferView::minimumPaneHeight);
  view.streamsExpansion().isExpanded.set(false);
  EXPECT_TRUE(runMainLoopUntil([&] { return pane.get_height() == SnifferView::collapsedPaneHeight; }));
  // A drag of the boundary upwards leaves it so.
  view.split().set_position(100);
  EXPECT_TRUE(runMainLoopUntil([&] { return pane.get_height() == SnifferView::collapsedPaneHeight; }));
  view.streamsExpansion().isExpanded.set(true);
  EXPECT_TRUE(runMainLoopUntil([&] { return pane.get_height() >= SnifferView::minimumPaneHeight; }));
  view.split().set_position(0);
  drainMainLoop();
  EXPECT_GE(view.split().get_start_child()->get_height(), SnifferView::minimumWebAreaHeight);
}

// WebKit's module is loaded after the view's first frame is on screen, never
// beside it: while the loader maps it, a frame that starts a thread (a font,
// an icon, the GL driver) would wait for the whole load.
TEST(SnifferViewTest, TheFirstFrameIsPaintedBeforeWebKitIsLoadedAndTheFirstTabComesAfter) {
  ASSERT_FALSE(webKitIsMapped());
  std::optional<bool> mappedAtFirstFrame;
  ShownView shown([&](Gtk::Window& window) {
    g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                     G_CALLBACK(+[](GdkFrameClock* clock, gpointer data) {
                       *static_cast<std::optional<bool>*>(data) = webKitIsMapped();
                       g_signal_handlers_disconnect_by_data(clock, data);
                     }),
                     &mappedAtFirstFrame);
  });
  ASSERT_TRUE(shown.view.isReady());
  ASSERT_TRUE(mappedAtFirstFrame.has_value());
  EXPECT_FALSE(*mappedAtFirstFrame);
  EXPECT_TRUE(webKitIsMapped());
}

// Hidden after its first frame (focus went elsewhere at once), the panel
// still makes its first tab, and comes back with it.
TEST(SnifferViewTest, APanelHiddenDuringItsFirstShowingStillMakesItsFirstTab) {
  ViewServices given;
  auto view = std::make_unique<SnifferView>(given.services(), SnifferWindowPort::OpenStream{});
  Gtk::Window window;
  window.set_default_size(1100, 800);
  window.set_child(*view);
  bool painted = false;
  window.present();
  const gulong handler = g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                                          G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                            *static_cast<bool*>(data) = true;
                                          }),
                                          &painted);
  ASSERT_TRUE(runMainLoopUntil([&] { return painted; }));
  g_signal_handler_disconnect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), handler);
  window.set_visible(false);
  ASSERT_FALSE(view->isReady());
  EXPECT_TRUE(runMainLoopUntil([&] { return view->isReady(); }, 30s));
  EXPECT_EQ(view->tabCount(), 1u);
  window.unset_child();
  view.reset();
  given.writes.drain();
}

TEST(SnifferPaneMotionTest, ThePaneMovesOverAFifthOfASecondEasingInAndOut) {
  EXPECT_EQ(SnifferView::expansionDuration, std::chrono::milliseconds(200));
  const struct {
    double time;
    double progress;
  } cases[] = {{-1, 0}, {0, 0}, {0.1, 0.0197}, {0.25, 0.1292}, {0.5, 0.5}, {0.75, 0.8708}, {0.9, 0.9803}, {1, 1}, {2, 1}};
  for (const auto& [time, progress] : cases) EXPECT_NEAR(SnifferView::easeInOut(time), progress, 0.0005) << time;
}

// A collapse or an expansion on screen moves the boundary from where it was:
// the first frame after it still shows the old height (the motion is timed
// from that frame), and the pane ends at its new one.
TEST(SnifferViewTest, CollapsingAndExpandingMoveThePaneFromItsHeightToItsNewOne) {
  ShownView shown;
  SnifferView& view = shown.view;
  Gtk::Widget& pane = view.streamsPane().widget();
  ASSERT_TRUE(runMainLoopUntil([&] { return pane.get_height() >= SnifferView::minimumPaneHeight; }));
  Gtk::Window& window = *dynamic_cast<Gtk::Window*>(view.get_root());
  // The toolbar laid out, so the split keeps its height from here on.
  ASSERT_TRUE(runMainLoopUntil([&] { return view.controls()->get_height() > 0; }));
  const auto height = [&] { return view.split().get_height(); };
  for (int frames = 0, last = -1; height() != last && frames < 50; ++frames) {
    last = height();
    ASSERT_TRUE(changeAndPaint(window, [&] { window.queue_draw(); }));
  }
  for (const bool expanded : {false, true}) {
    const int before = view.split().get_position();
    ASSERT_TRUE(changeAndPaint(window, [&] { view.streamsExpansion().isExpanded.set(expanded); }));
    EXPECT_EQ(view.split().get_position(), before) << (expanded ? "expanding" : "collapsing");
    if (expanded) {
      EXPECT_TRUE(runMainLoopUntil([&] {
        return pane.get_height() >= SnifferView::minimumPaneHeight && view.split().get_position() < before;
      }));
    } else {
      EXPECT_TRUE(runMainLoopUntil([&] { return pane.get_height() == SnifferView::collapsedPaneHeight; }));
    }
    EXPECT_GE(view.split().get_start_child()->get_height(), SnifferView::minimumWebAreaHeight);
  }
}
