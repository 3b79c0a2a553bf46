// The finder panel as the main window makes it (its controller, root view,
// first tab, toolbar and detected-streams pane), for finder-page's modes:
//   reports: a page that asks for 10,000 distinct playlist addresses in the
//     panel's first tab, against the same page in a finder view whose
//     delegate does nothing, alternating: how long until all are listed, how
//     many changes the list published, and the longest main-loop turn (after
//     a round of each that is not counted). VELMORA_BENCH_TURNS=1 also prints
//     each round's longest turns.
//   first-tab: the main loop's turns from the globe's click to the first
//     tab's page shown (and 1.5 s on), against a bare window with one WebKit
//     view, each in fresh processes (with settings and caches of their own),
//     alternating: the median over the runs of each process's longest turn,
//     after a first start of each that fills the GL stack's shader cache.
//     Under a software GL stack (llvmpipe), each process still compiles the
//     code of every kind of drawing as it first comes, which the panel's
//     first frame pays for; GSK_RENDERER=cairo leaves GL out.
#include "FinderPanelBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scale.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "MainLoopGapMeter.h"
#include "V3E8Vadazoz/ui/SnifferView.h"
#include "platform/GLibPtr.h"
#include "platform/SerialQueue.h"
#include "platform/SoupHttpClient.h"
#include "support/MainLoop.h"
#include "support/RecordingFileRevealer.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/ApplicationStyle.h"
#include "toolkit/FinderWebView.h"
#include "toolkit/WebViewHolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The main loop's scheduler, timing what the finder runs through it: the
// longest stretch of its jobs between two ticks of a 1 ms timer, which no
// main-loop turn's share of them can exceed.
class TimedScheduler final : public Scheduler {
public:
  TimedScheduler() : ticker_(g_timeout_add(1, &TimedScheduler::tick, this)) {}
  ~TimedScheduler() override { g_source_remove(ticker_); }
  TimedScheduler(const TimedScheduler&) = delete;
  TimedScheduler& operator=(const TimedScheduler&) = delete;

  Job schedule(Duration delay, Task task) override { return main_.schedule(delay, timed(std::move(task))); }
  void post(Task task) override { main_.post(timed(std::move(task))); }
  TimePoint now() const override { return main_.now(); }

  void restart() {
    stretch_ = 0;
    longest_ = 0;
  }
  double longestMilliseconds() const { return std::max(longest_, stretch_); }

protected:
  void dispatchInBackground(Task work, Task then) override {
    main_.runInBackground(std::move(work), timed(std::move(then)));
  }

private:
  Task timed(Task task) {
    return [this, task = std::move(task)] {
      const auto start = Clock::now();
      task();
      stretch_ += milliseconds(Clock::now() - start);
    };
  }
  static gboolean tick(gpointer data) {
    auto& scheduler = *static_cast<TimedScheduler*>(data);
    scheduler.longest_ = std::max(scheduler.longest_, scheduler.stretch_);
    scheduler.stretch_ = 0;
    return G_SOURCE_CONTINUE;
  }

  Scheduler& main_ = Scheduler::main();
  double stretch_ = 0;
  double longest_ = 0;
  guint ticker_;
};

// Fills `window` with the kinds of widgets the main window shows, in the
// application's style, so that what GTK makes on first use (a renderer's
// shader programs under a software GL stack, above all) is made before the
// clock starts, as it is by the time a user clicks the globe.
void standInForTheMainWindow(Gtk::Window& window) {
  ApplicationStyle::install();
  auto* header = Gtk::make_managed<Gtk::HeaderBar>();
  auto* globe = Gtk::make_managed<Gtk::Button>();
  globe->set_icon_name("web-browser-symbolic");
  header->pack_end(*globe);
  window.set_titlebar(*header);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_placeholder_text("Address");
  content->append(*entry);
  auto* list = Gtk::make_managed<Gtk::ListBox>();
  for (const char* name : {"One", "Two", "Three"}) list->append(*Gtk::make_managed<Gtk::Label>(name));
  list->set_vexpand(true);
  content->append(*list);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* play = Gtk::make_managed<Gtk::Button>("Play");
  play->add_css_class("suggested-action");
  bar->append(*play);
  auto* seek = Gtk::make_managed<Gtk::Scale>(Gtk::Orientation::HORIZONTAL);
  seek->set_range(0, 100);
  seek->set_value(30);
  seek->set_hexpand(true);
  bar->append(*seek);
  bar->append(*Gtk::make_managed<Gtk::Switch>());
  auto* progress = Gtk::make_managed<Gtk::ProgressBar>();
  progress->set_fraction(0.4);
  bar->append(*progress);
  bar->append(*Gtk::make_managed<Gtk::ToggleButton>("Record"));
  content->append(*bar);
  window.set_child(*content);
  window.set_default_size(900, 600);
  window.present();
  runMainLoopUntil([&] { return window.get_mapped(); });
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));
}

// The main window's side of the finder: what it hands the panel's controller.
class FinderHost {
public:
  FinderHost()
      : downloads_({http_, defaults_, revealer_}),
        store_(defaults_),
        controller_(mainWindow_, {downloads_, store_, chooser_, writes_, scheduler, defaults_},
                    SnifferView::panelContent()) {
    defaults_.setString(M3U8DownloadManager::saveFolderKey, directory_.path().string());
    standInForTheMainWindow(mainWindow_);
  }
  ~FinderHost() { writes_.drain(); }

  // What the panel runs its jobs on: its tabs' reports among them.
  TimedScheduler scheduler;

  // The globe's click.
  void show() {
    controller_.show([](const Url&, const std::optional<std::string>&) {});
  }
  SnifferView* view() {
    auto* content = controller_.content();
    return content ? dynamic_cast<SnifferView*>(&content->widget()) : nullptr;
  }
  bool tabShown() {
    auto* shown = view();
    return shown && shown->isReady() && shown->selectedTab().webView().get_mapped();
  }

private:
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();
  TemporaryDirectory directory_;
  UserDefaults defaults_{directory_ / "defaults.json"};
  SoupHttpClient http_;
  RecordingRevealer revealer_;
  M3U8DownloadManager downloads_;
  LocalM3UStore store_;
  ScriptedFileChooser chooser_;
  SerialQueue writes_{Scheduler::main()};
  Gtk::Window mainWindow_;
  SnifferWindowController controller_;
};

// Every main-loop turn longer than a few milliseconds while it runs, with
// when it ended: what stalls the loop, and at which step.
class TurnLog {
public:
  struct Turn {
    double endedAt;
    double length;
  };

  TurnLog() : start_(Clock::now()), last_(start_), ticker_(g_timeout_add(1, &TurnLog::tick, this)) {}
  ~TurnLog() { stop(); }
  TurnLog(const TurnLog&) = delete;
  TurnLog& operator=(const TurnLog&) = delete;

  void stop() {
    if (ticker_ == 0) return;
    tick(this);
    g_source_remove(ticker_);
    ticker_ = 0;
  }
  double longest() const {
    double longest = 0;
    for (const auto& turn : turns_) longest = std::max(longest, turn.length);
    return longest;
  }
  // The `count` longest, in the order they came.
  std::string longestTurns(std::size_t count) const {
    std::vector<Turn> sorted = turns_;
    std::sort(sorted.begin(), sorted.end(), [](const Turn& a, const Turn& b) { return a.length > b.length; });
    sorted.resize(std::min(count, sorted.size()));
    std::sort(sorted.begin(), sorted.end(), [](const Turn& a, const Turn& b) { return a.endedAt < b.endedAt; });
    std::string text;
    for (const auto& turn : sorted) {
      char piece[64];
      std::snprintf(piece, sizeof piece, "%s%.1f ms at %.0f ms", text.empty() ? "" : ", ", turn.length, turn.endedAt);
      text += piece;
    }
    return text;
  }

private:
  static gboolean tick(gpointer data) {
    auto& log = *static_cast<TurnLog*>(data);
    const auto now = Clock::now();
    const double length = milliseconds(now - log.last_);
    if (length > 4) log.turns_.push_back({milliseconds(now - log.start_), length});
    log.last_ = now;
    return G_SOURCE_CONTINUE;
  }

  Clock::time_point start_;
  Clock::time_point last_;
  std::vector<Turn> turns_;
  guint ticker_;
};

constexpr int playlistCount = 10'000;

std::string manyPage(int round) {
  return "<!DOCTYPE html><title>Many</title><script>for (var i = 0; i < " + std::to_string(playlistCount) +
         "; ++i) { new XMLHttpRequest().open('GET', '/many/" + std::to_string(round) + "/' + i + '.m3u8'); }</script>";
}

struct Round {
  double total = 0;
  double longestTurn = 0;
  double longestTurnCpu = 0;
  // The finder's own jobs (the reports, the pane's updates) in one turn.
  double longestJobs = 0;
};

}  // namespace

int runFinderReportsBench(int rounds) {
  const bool verbose = g_getenv("VELMORA_BENCH_TURNS") != nullptr;
  FinderHost host;
  TestHttpServer server;
  for (int round = 0; round <= rounds; ++round) {
    server.serve("/many" + std::to_string(round) + ".html", {200, manyPage(round), "text/html"});
  }
  host.show();
  if (!runMainLoopUntil([&] { return host.tabShown(); }, std::chrono::seconds(30))) {
    std::fprintf(stderr, "the panel's first tab did not show\n");
    return 1;
  }
  SnifferView& view = *host.view();
  Gtk::Window quietWindow;
  quietWindow.set_default_size(800, 600);
  QuietFinderDelegate quiet;
  FinderWebView quietView(quiet, false);
  quietWindow.set_child(quietView);
  quietWindow.present();
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(500));

  std::vector<Round> panel;
  std::vector<Round> bare;
  std::size_t changes = 0;
  std::size_t largestStep = 0;
  for (int round = 0; round <= rounds; ++round) {
    const Url page = server.url("/many" + std::to_string(round) + ".html");
    auto throughPanel = [&] {
      SnifferTab& tab = view.selectedTab();
      SnifferNetworkMonitor& monitor = tab.networkMonitor();
      // The last round's streams go, and the pane shows that, before the clock starts.
      monitor.removeAllStreams();
      runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));
      std::size_t listed = 0;
      sigc::connection watch = monitor.signalStreamsChanged().connect([&](const auto&) {
        ++changes;
        largestStep = std::max(largestStep, monitor.streams().size() - std::min(listed, monitor.streams().size()));
        listed = monitor.streams().size();
      });
      const auto start = Clock::now();
      MainLoopGapMeter meter;
      TurnLog log;
      host.scheduler.restart();
      tab.manager().navigate(page);
      runMainLoopUntil([&] { return monitor.streams().size() >= playlistCount; }, std::chrono::seconds(60));
      meter.stop();
      log.stop();
      if (verbose) std::printf("    panel: %s\n", log.longestTurns(5).c_str());
      panel.push_back({milliseconds(Clock::now() - start), meter.longestMilliseconds(), meter.longestCpuMilliseconds(),
                       host.scheduler.longestMilliseconds()});
      watch.disconnect();
      if (monitor.streams().size() < playlistCount) {
        std::fprintf(stderr, "only %zu of %d listed\n", monitor.streams().size(), playlistCount);
      }
    };
    auto throughQuiet = [&] {
      quiet.messages = 0;
      const auto start = Clock::now();
      MainLoopGapMeter meter;
      TurnLog log;
      quietView.loadRequest(page.absoluteString());
      runMainLoopUntil([&] { return quiet.messages >= playlistCount; }, std::chrono::seconds(60));
      meter.stop();
      log.stop();
      if (verbose) std::printf("    quiet: %s\n", log.longestTurns(5).c_str());
      bare.push_back({milliseconds(Clock::now() - start), meter.longestMilliseconds(), meter.longestCpuMilliseconds()});
    };
    if (round % 2 == 0) {
      throughPanel();
      throughQuiet();
    } else {
      throughQuiet();
      throughPanel();
    }
    if (round == 0) {
      // The warm-up round.
      panel.clear();
      bare.clear();
      changes = 0;
      largestStep = 0;
    }
  }
  auto summary = [](const char* label, const std::vector<Round>& runs) {
    std::vector<double> totals, turns, cpu, jobs;
    for (const auto& run : runs) {
      totals.push_back(run.total);
      turns.push_back(run.longestTurn);
      cpu.push_back(run.longestTurnCpu);
      jobs.push_back(run.longestJobs);
    }
    std::printf("%s: all %d heard in median %.1f ms (worst %.1f); longest main-loop turn median %.1f ms, "
                "worst %.1f ms (%.1f ms of it on the CPU)\n",
                label, playlistCount, median(totals), *std::max_element(totals.begin(), totals.end()), median(turns),
                *std::max_element(turns.begin(), turns.end()),
                cpu[static_cast<std::size_t>(std::max_element(turns.begin(), turns.end()) - turns.begin())]);
    if (runs.front().longestJobs > 0) {
      std::printf("    the finder's jobs (reports, pane) in one turn: median of the longest %.1f ms, worst %.1f ms\n",
                  median(jobs), *std::max_element(jobs.begin(), jobs.end()));
    }
  };
  std::printf("10,000 playlist addresses, %d rounds each, alternating:\n", rounds);
  summary("  finder panel's tab, streams listed in its pane", panel);
  summary("  finder view, delegate doing nothing", bare);
  std::printf("  the tab's list changed %zu times for %d addresses (at most %zu entries in one change)\n",
              changes / static_cast<std::size_t>(rounds), playlistCount, largestStep);
  quietView.takeDown();
  quietWindow.unset_child();
  return 0;
}

namespace {

constexpr auto settleTime = std::chrono::milliseconds(1500);

int firstFinderTab() {
  FinderHost host;
  TurnLog log;
  MainLoopGapMeter meter;
  const auto start = Clock::now();
  host.show();
  if (!runMainLoopUntil([&] { return host.tabShown(); }, std::chrono::seconds(30))) return 1;
  const double shown = milliseconds(Clock::now() - start);
  runMainLoopUntil([] { return false; }, settleTime);
  log.stop();
  meter.stop();
  std::printf("longest %.2f shown %.1f cpu %.1f turns %s\n", log.longest(), shown, meter.longestCpuMilliseconds(),
              log.longestTurns(6).c_str());
  return 0;
}

int bareWebView() {
  auto application = gtkTestApplication();
  Gtk::Window mainWindow;
  standInForTheMainWindow(mainWindow);
  Gtk::Window window;
  std::optional<WebViewHolder> view;
  TurnLog log;
  MainLoopGapMeter meter;
  const auto start = Clock::now();
  // WebKit's module loads off the main loop, as the finder's does.
  FinderWebView::prepareEngine(Scheduler::main(), [&] {
    view.emplace(WebViewHolder::Settings{});
    window.set_default_size(1100, 800);
    window.set_child(*view);
    window.present();
  });
  if (!runMainLoopUntil([&] { return view && view->get_mapped(); }, std::chrono::seconds(30))) return 1;
  const double shown = milliseconds(Clock::now() - start);
  runMainLoopUntil([] { return false; }, settleTime);
  log.stop();
  meter.stop();
  std::printf("longest %.2f shown %.1f cpu %.1f turns %s\n", log.longest(), shown, meter.longestCpuMilliseconds(),
              log.longestTurns(6).c_str());
  window.unset_child();
  return 0;
}

struct ChildRun {
  double longest = -1;
  double shown = 0;
  std::string line;
};

// Runs this program in `mode` with settings, caches and data of its own,
// and the GL stack's shader cache in `shaders`.
ChildRun runChild(const char* program, const char* mode, const std::filesystem::path& shaders) {
  TemporaryDirectory home;
  GStrvPtr environment(g_get_environ());
  environment.reset(g_environ_setenv(environment.release(), "MESA_SHADER_CACHE_DIR", shaders.c_str(), FALSE));
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    const auto folder = home / variable;
    std::filesystem::create_directories(folder);
    environment.reset(g_environ_setenv(environment.release(), variable, folder.c_str(), TRUE));
  }
  const gchar* arguments[] = {program, mode, nullptr};
  gchar* printed = nullptr;
  gint status = 0;
  ChildRun run;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(arguments), environment.get(), G_SPAWN_DEFAULT, nullptr,
                                nullptr, &printed, nullptr, &status, nullptr);
  const GCharPtr output(printed);
  if (ran && output) {
    run.line = output.get();
    std::sscanf(output.get(), "longest %lf shown %lf", &run.longest, &run.shown);
  }
  while (!run.line.empty() && run.line.back() == '\n') run.line.pop_back();
  return run;
}

}  // namespace

int runFirstTabBench(const char* program, int runs) {
  std::vector<double> finder, bare;
  // The GL stack keeps the shaders it compiled on disk, which only the first
  // start after installing compiles. One run of each, not counted, stands
  // for that first start.
  TemporaryDirectory shaders;
  for (const char* mode : {"first-tab-finder", "first-tab-bare"}) {
    const ChildRun first = runChild(program, mode, shaders.path());
    std::printf("  first start, %s: %s\n", mode, first.line.c_str());
  }
  for (int run = 0; run < runs; ++run) {
    for (int step = 0; step < 2; ++step) {
      const bool finderNow = (run + step) % 2 == 0;
      ChildRun child = runChild(program, finderNow ? "first-tab-finder" : "first-tab-bare", shaders.path());
      if (child.longest < 0) {
        std::fprintf(stderr, "%s run failed\n", finderNow ? "finder" : "bare");
        return 1;
      }
      std::printf("  %s: %s\n", finderNow ? "finder" : "bare  ", child.line.c_str());
      (finderNow ? finder : bare).push_back(child.longest);
    }
  }
  const double finderMedian = median(finder);
  const double bareMedian = median(bare);
  const char* renderer = g_getenv("GSK_RENDERER");
  std::printf("first finder tab (GSK_RENDERER %s), %d fresh processes each, alternating: longest main-loop turn "
              "median %.1f ms; bare window with one WebKit view %.1f ms; difference %.1f ms\n",
              renderer ? renderer : "unset", runs, finderMedian, bareMedian, finderMedian - bareMedian);
  return 0;
}

int runFirstTabChild(const std::string& mode) { return mode == "first-tab-finder" ? firstFinderTab() : bareWebView(); }
