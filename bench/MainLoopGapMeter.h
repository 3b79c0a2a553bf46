#pragma once

#include <chrono>
#include <ctime>

#include <glib.h>

// Measures how long the default main loop goes without running a 1 ms timer:
// the longest stall that work on the main loop causes while the meter runs,
// and how much of it the main thread spent on a CPU (the rest it waited: for
// a CPU on a busy machine, for the X server, for a lock).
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
    lastCpu_ = threadCpuTime();
    longest_ = {};
    longestCpu_ = {};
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
  double longestCpuMilliseconds() const { return std::chrono::duration<double, std::milli>(longestCpu_).count(); }

private:
  static gboolean tick(gpointer data) {
    auto& meter = *static_cast<MainLoopGapMeter*>(data);
    const auto now = Clock::now();
    const std::chrono::nanoseconds cpu = threadCpuTime();
    if (now - meter.last_ > meter.longest_) {
      meter.longest_ = now - meter.last_;
      meter.longestCpu_ = cpu - meter.lastCpu_;
    }
    meter.last_ = now;
    meter.lastCpu_ = cpu;
    return G_SOURCE_CONTINUE;
  }

  static std::chrono::nanoseconds threadCpuTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  }

  Clock::time_point last_ = Clock::now();
  std::chrono::nanoseconds lastCpu_ = threadCpuTime();
  Clock::duration longest_{};
  std::chrono::nanoseconds longestCpu_{};
  guint ticker_;
};
