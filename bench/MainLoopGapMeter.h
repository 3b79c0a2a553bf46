#pragma once

#include <chrono>

#include <glib.h>

// Measures how long the default main loop goes without running a 1 ms timer:
// the longest stall that work on the main loop causes while the meter lives.
class MainLoopGapMeter {
public:
  using Clock = std::chrono::steady_clock;

  MainLoopGapMeter() : ticker_(g_timeout_add(1, &MainLoopGapMeter::tick, this)) {}
  ~MainLoopGapMeter() { g_source_remove(ticker_); }
  MainLoopGapMeter(const MainLoopGapMeter&) = delete;
  MainLoopGapMeter& operator=(const MainLoopGapMeter&) = delete;

  // Forgets what was measured so far.
  void restart() {
    last_ = Clock::now();
    longest_ = {};
  }
  double longestMilliseconds() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

private:
  static gboolean tick(gpointer data) {
    auto& meter = *static_cast<MainLoopGapMeter*>(data);
    const auto now = Clock::now();
    if (now - meter.last_ > meter.longest_) meter.longest_ = now - meter.last_;
    meter.last_ = now;
    return G_SOURCE_CONTINUE;
  }

  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
  guint ticker_;
};
