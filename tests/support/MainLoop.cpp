/*
 * Drives the default GLib main context on the calling thread, for a bounded wait or until nothing
 * is ready.
 */
#include "support/MainLoop.h"

#include <glib.h>

#include "platform/GLibPtr.h"

bool runMainLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so it is checked at least once even with a zero
  // timeout.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wake at least every 10 ms so the deadline is honoured when nothing else happens.
    const GSourcePtr wake(g_timeout_source_new(10));
    g_source_set_callback(wake.get(), [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake.get(), nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // Another event may have ended the iteration first; destroying the unfired timer keeps such
    // sources from piling up.
    g_source_destroy(wake.get());
  }
  return true;
}

void drainMainLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}
