// finder-open: one opening of the stream finder in a fresh process, under a
// display with a window manager (run it through finder-open.sh).
//
//   finder-open finder   the main window; a click on its globe until the
//                        panel is on screen with its one empty tab, then a
//                        page typed into the tab's address field (and Enter)
//                        until the frame after its load is painted;
//   finder-open bare     a plain window with one button; a click on it until
//                        a window with one bare WebKit view is on screen,
//                        WebKit's module loaded off the main loop as the
//                        finder loads it, then the same page loaded in the
//                        view until the frame after its load is painted.
//
// The page and what it uses come from a loopback server on a thread of its
// own, so serving it takes no turn of the main loop being measured. Prints
// one line of figures in milliseconds:
//   open <to shown> first-paint <to the window's first frame>
//   open-gap <longest main-loop turn> open-gap-cpu <its CPU time>
//   page <to painted> page-gap <longest main-loop turn>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "AfterPaint.h"
#include "BenchTime.h"
#include "MainLoopGapMeter.h"
#include "V3E8Vadazoz/ui/SnifferView.h"
#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/MainWindowRig.h"
#include "toolkit/FinderWebView.h"
#include "toolkit/WebViewHolder.h"
#include "window/MainWindow.h"
#include "window/chrome/WindowTitleSetter.h"

namespace {

using Clock = std::chrono::steady_clock;

// A small article: a style sheet, a script, text and pictures.
void serveSite(TestHttpServer& server) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Evening News</title>"
      "<link rel='stylesheet' href='/site.css'><script src='/site.js'></script></head><body><h1>Evening News</h1>";
  for (int i = 0; i < 8; ++i) {
    page += "<h2>Story " + std::to_string(i) + "</h2><img src='/picture" + std::to_string(i) + ".svg'><p>";
    for (int word = 0; word < 120; ++word) page += "lorem ipsum ";
    page += "</p>";
  }
  page += "</body></html>";
  server.serve("/news.html", {200, page, "text/html"});
  server.serve("/site.css", {200, "body { font: 15px serif; margin: 24px } img { width: 160px; height: 90px }",
                             "text/css"});
  server.serve("/site.js",
               {200, "document.addEventListener('DOMContentLoaded', () => document.body.dataset.ready = '1');",
                "application/javascript"});
  for (int i = 0; i < 8; ++i) {
    const std::string hue = std::to_string(i * 45);
    server.serve("/picture" + std::to_string(i) + ".svg",
                 {200,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='90'><rect width='160' height='90' "
                  "fill='hsl(" + hue + ",60%,50%)'/></svg>",
                  "image/svg+xml"});
  }
}

// The loopback server on a thread and main context of its own.
class SiteThread {
public:
  SiteThread() {
    // The loop holds its context.
    const GMainContextPtr context(g_main_context_new());
    loop_.reset(g_main_loop_new(context.get(), FALSE));
    std::promise<void> started;
    thread_ = std::thread([this, context = g_main_loop_get_context(loop_.get()), &started] {
      g_main_context_push_thread_default(context);
      server_ = std::make_unique<TestHttpServer>();
      serveSite(*server_);
      started.set_value();
      g_main_loop_run(loop_.get());
      server_.reset();
      g_main_context_pop_thread_default(context);
    });
    started.get_future().wait();
  }
  ~SiteThread() {
    g_main_loop_quit(loop_.get());
    thread_.join();
  }
  SiteThread(const SiteThread&) = delete;
  SiteThread& operator=(const SiteThread&) = delete;

  std::string pageAddress() const { return server_->url("/news.html").absoluteString(); }

private:
  GMainLoopPtr loop_;
  std::unique_ptr<TestHttpServer> server_;
  std::thread thread_;
};

struct Figures {
  double open = 0;
  double firstPaint = 0;
  double openGap = 0;
  double openGapCpu = 0;
  double page = 0;
  double pageGap = 0;
};

// Clicks `button` as a pointer release does, without the pressed look a
// keyboard activation holds for a while.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Milliseconds from `start` to the first after-paint of `window` once it is
// mapped.
class FirstPaint {
public:
  FirstPaint(Gtk::Window& window, Clock::time_point start) : start_(start) {
    if (window.get_mapped())
      watch(window);
    else
      window.signal_map().connect([this, &window] { watch(window); });
  }
  bool painted() const { return milliseconds_ >= 0; }
  double milliseconds() const { return milliseconds_; }

private:
  void watch(Gtk::Window& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* clock, gpointer data) {
                       auto* self = static_cast<FirstPaint*>(data);
                       self->milliseconds_ = millisecondsSince(self->start_);
                       g_signal_handlers_disconnect_by_data(clock, data);
                     }),
                     this);
  }

  Clock::time_point start_;
  double milliseconds_ = -1;
};

// From `start`, through `ready`, to the next frame the window it gives
// paints.
double untilReadyAndPainted(Clock::time_point start, const std::function<Gtk::Window*()>& ready) {
  Gtk::Window* window = nullptr;
  if (!runMainLoopUntil([&] { return (window = ready()) != nullptr; }, std::chrono::seconds(60))) return -1;
  const double untilReady = millisecondsSince(start);
  return untilReady + untilPainted(*window, [] {});
}

bool measureFinder(const std::string& address, Figures& figures) {
  MainWindowRig rig;
  MainWindow window{{.model = rig.model, .videoArea = rig.videoArea, .faces = rig.faces, .localM3UStore = rig.store,
                     .initialSize = rig.initialSizeGiven}};
  window.set_default_size(900, 600);
  window.present();
  runMainLoopUntil([&] { return window.get_mapped(); });
  // As after a launch: the window drawn, its sidebar built after its first
  // frame.
  untilPainted(window, [] {});
  window.sidebar();
  runFor(std::chrono::milliseconds(800));

  SnifferWindowController& finder = window.snifferWindowController();
  SnifferView* view = nullptr;
  std::unique_ptr<FirstPaint> firstPaint;
  {
    MainLoopGapMeter meter;
    const Clock::time_point start = Clock::now();
    click(window.titleSetter().finderButton());
    if (!finder.panel()) return false;
    firstPaint = std::make_unique<FirstPaint>(*finder.panel(), start);
    figures.open = untilReadyAndPainted(start, [&]() -> Gtk::Window* {
      if (!view && finder.content()) view = dynamic_cast<SnifferView*>(&finder.content()->widget());
      return view && view->isReady() && finder.panel()->get_mapped() ? finder.panel() : nullptr;
    });
    meter.stop();
    figures.openGap = meter.longestMilliseconds();
    figures.openGapCpu = meter.longestCpuMilliseconds();
  }
  if (figures.open < 0 || !view->controls()) return false;
  runMainLoopUntil([&] { return firstPaint->painted(); });
  figures.firstPaint = firstPaint->milliseconds();
  runFor(std::chrono::milliseconds(800));

  SnifferManager& manager = view->selectedTab().manager();
  int loadsEnded = 0;
  ScopedConnection loading(manager.isLoading.signalChanged().connect([&](const bool& was, const bool& now) {
    if (was && !now) ++loadsEnded;
  }));
  {
    MainLoopGapMeter meter;
    const Clock::time_point start = Clock::now();
    Gtk::Entry& field = view->controls()->addressField();
    field.set_text(address);
    g_signal_emit_by_name(field.gobj(), "activate");
    figures.page = untilReadyAndPainted(start, [&]() -> Gtk::Window* {
      return loadsEnded > 0 && manager.pageTitle.get() == "Evening News" ? finder.panel() : nullptr;
    });
    meter.stop();
    figures.pageGap = meter.longestMilliseconds();
  }
  return figures.page >= 0;
}

bool measureBare(const std::string& address, Figures& figures) {
  auto application = gtkTestApplication();
  Gtk::Window opener;
  opener.set_default_size(900, 600);
  Gtk::Button button("Open");
  opener.set_child(button);
  opener.present();
  runMainLoopUntil([&] { return opener.get_mapped(); });
  runFor(std::chrono::milliseconds(800));

  // The window and its view are made at once, when WebKit's module is in.
  Gtk::Window window;
  window.set_transient_for(opener);
  window.set_default_size(1100, 800);
  std::unique_ptr<WebViewHolder> holder;
  button.signal_clicked().connect([&] {
    FinderWebView::prepareEngine(Scheduler::main(), [&] {
      holder = std::make_unique<WebViewHolder>(WebViewHolder::Settings{});
      window.set_child(*holder);
      window.present();
    });
  });
  std::unique_ptr<FirstPaint> firstPaint;
  {
    MainLoopGapMeter meter;
    const Clock::time_point start = Clock::now();
    firstPaint = std::make_unique<FirstPaint>(window, start);
    click(button);
    figures.open = untilReadyAndPainted(
        start, [&]() -> Gtk::Window* { return holder && window.get_mapped() ? &window : nullptr; });
    meter.stop();
    figures.openGap = meter.longestMilliseconds();
    figures.openGapCpu = meter.longestCpuMilliseconds();
  }
  if (figures.open < 0) return false;
  runMainLoopUntil([&] { return firstPaint->painted(); });
  figures.firstPaint = firstPaint->milliseconds();
  runFor(std::chrono::milliseconds(800));

  {
    MainLoopGapMeter meter;
    const Clock::time_point start = Clock::now();
    const int before = holder->finishedLoadCount();
    holder->loadRequest(*Url::parse(address), {});
    figures.page = untilReadyAndPainted(
        start, [&]() -> Gtk::Window* { return holder->finishedLoadCount() > before ? &window : nullptr; });
    meter.stop();
    figures.pageGap = meter.longestMilliseconds();
  }
  window.unset_child();
  holder.reset();
  return figures.page >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool finder = argc > 1 && std::strcmp(argv[1], "finder") == 0;
  const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
  if (!finder && !bare) {
    std::fprintf(stderr, "usage: finder-open finder|bare\n");
    return 2;
  }
  SiteThread site;
  Figures figures;
  const bool measured = finder ? measureFinder(site.pageAddress(), figures) : measureBare(site.pageAddress(), figures);
  if (!measured) {
    std::fprintf(stderr, "finder-open %s: the window or the page never showed\n", argv[1]);
    return 1;
  }
  std::printf("open %.1f first-paint %.1f open-gap %.1f open-gap-cpu %.1f page %.1f page-gap %.1f\n", figures.open,
              figures.firstPaint, figures.openGap, figures.openGapCpu, figures.page, figures.pageGap);
  return 0;
}
