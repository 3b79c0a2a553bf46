#pragma once

#include <chrono>

#include <glib.h>

// Measures how long the default main loop goes without running a 1 ms timer:
// the longest stall that work on the main loop causes while the meter runs.
class MainLoopGapMeter {
public:
  using Clock = std::chrono::steady_clock;

  MainLoopGapMeter() : ticker_(g_timeout_add(1, &MainLoopGapMeter::tick, this)) {}
  ~MainLoopGapMeter() { stop(); }
  MainLoopGapMeter(const MainLoopGapMeter&) = delete;
  MainLoopGapMeter& operator=(const MainLoopGapMeter&) = delete;

  // Forgets what was measured so far.
  void restart() {
    last_ = Clock::now();
    longest_ = {};
  }
  // Ends the measurement, counting the time since the last tick as a gap
  // too: a stall in the very dispatch that quits the loop runs no tick after
  // it. Call it as soon as the loop returns.
  void stop() {
    if (ticker_ == 0) return;
    tick(this);
    g_source_remove(ticker_);
    ticker_ = 0;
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
