/*
 * Times single frames by waiting on the window's frame clock, then sums up a caller's collected
 * samples as a printed median and 95th percentile.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"

// Times from a change to the frame that shows it, for benches under a display.

// Milliseconds from `act` to the after-paint of the next frame of `window`.
inline double untilPainted(Gtk::Window& window, const std::function<void()>& act) {
  using Clock = std::chrono::steady_clock;
  struct Paint {
    bool painted = false;
    Clock::time_point end;
  } paint;
  const auto start = Clock::now();
  act();
  // Forces a frame even when `act` changes nothing, so the wait below still ends.
  window.queue_draw();
  // The window must be realized by now, as GTK has no frame clock for it before.
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                            auto* seen = static_cast<Paint*>(data);
                                            // Later frames must not overwrite the first one's
                                            // time.
                                            if (seen->painted) return;
                                            seen->painted = true;
                                            seen->end = Clock::now();
                                          }),
                                          &paint);
  runMainLoopUntil([&] { return paint.painted; }, std::chrono::seconds(30));
  // The handler holds a pointer to the local `paint`, so it must go before returning.
  g_signal_handler_disconnect(clock, handler);
  return std::chrono::duration<double, std::milli>(paint.end - start).count();
}

inline void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  // Needs at least one sample; an even count takes the upper middle, index 50 of 100.
  const double median = times[times.size() / 2];
  // 100 samples give index 95, 20 give 19, the largest.
  const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  std::printf("%-28s median %7.2f ms   p95 %7.2f ms\n", what, median, p95);
}
