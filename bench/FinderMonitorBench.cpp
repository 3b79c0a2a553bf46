// How long a finder tab's stream list takes to take in many reports, as a
// page that requests a playlist address after another would send them.
//   finder-models [reports]
// Prints the total time of each run, each report listed and published to a
// view that reads the rows that changed. Distinct addresses must take at
// most one second for 100,000 reports in a RelWithDebInfo build.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <glib.h>

#include "FinderModelsBench.h"
#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"
#include "platform/Url.h"

namespace {

using Clock = std::chrono::steady_clock;
using Change = SnifferNetworkMonitor::StreamsChange;

// What a list view does with each change: it reads the rows that moved.
struct ViewMirror {
  explicit ViewMirror(SnifferNetworkMonitor& monitor) : monitor(monitor) {
    connection = monitor.signalStreamsChanged().connect([this](const Change& change) {
      ++changes;
      if (!this->monitor.streams().empty()) shownBytes += this->monitor.streams()[0].url.absoluteString().size();
      if (change.kind == Change::Kind::movedToTop && change.previousPosition + 1 < this->monitor.streams().size()) {
        shownBytes += this->monitor.streams()[change.previousPosition + 1].url.absoluteString().size();
      }
    });
  }
  SnifferNetworkMonitor& monitor;
  sigc::connection connection;
  std::size_t changes = 0;
  std::size_t shownBytes = 0;
};

std::vector<Url> addresses(int count) {
  std::vector<Url> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    out.push_back(*Url::parse("https://cdn" + std::to_string(i % 97) + ".example.com/live/channel-" +
                              std::to_string(i) + "/index.m3u8?token=" + std::to_string(i * 7919)));
  }
  return out;
}

void drainMainLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

template <typename Observe>
double run(const char* label, int reports, Observe observe) {
  SnifferNetworkMonitor monitor;
  ViewMirror view(monitor);
  const auto start = Clock::now();
  for (int i = 0; i < reports; ++i) observe(monitor, i);
  drainMainLoop();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("%-44s %8.1f ms  (%zu listed, %zu changes)\n", label, ms, monitor.streams().size(), view.changes);
  return ms;
}

}  // namespace

int runFinderMonitorBench(int reports) {
  const std::vector<Url> urls = addresses(reports);
  std::vector<std::string> names;
  names.reserve(reports);
  for (int i = 0; i < reports; ++i) names.push_back("Channel " + std::to_string(i) + " live");

  const double distinct = run("distinct addresses", reports, [&](SnifferNetworkMonitor& m, int i) { m.observe(urls[i]); });
  run("distinct addresses and names, consolidating", reports, [&](SnifferNetworkMonitor& m, int i) {
    m.observe(urls[i], {.displayName = names[i], .consolidateByName = true});
  });
  // Half new, half repeats of any earlier entry, each moving it to the top.
  std::mt19937 random(7);
  run("half repeats of earlier entries", reports, [&](SnifferNetworkMonitor& m, int i) {
    m.observe(urls[i % 2 == 0 || i < 2 ? i : random() % i]);
  });
  std::printf("distinct addresses: %s (limit 1000 ms)\n", distinct <= 1000 ? "within" : "OVER");
  return distinct <= 1000 ? 0 : 1;
}
