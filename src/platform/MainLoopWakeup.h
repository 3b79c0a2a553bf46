#pragma once

#include <atomic>
#include <functional>
#include <memory>

// Turns a C library's "something happened" callback, which may come on any
// thread and any number of times, into calls of a handler on the main loop:
// however often it is woken, at most one main-loop source is pending, and the
// handler runs once for all the wakeups before it.
//
// The owner registers notify() as the callback with callbackData() as its
// user data, and unregisters it (in a way that waits for a callback under way,
// as mpv's calls do) before this object goes. A source still pending then
// finds no handler and does nothing. The handler may destroy this object.
class MainLoopWakeup {
public:
  // `handler` runs on the main loop, never inside notify() or post().
  explicit MainLoopWakeup(std::function<void()> handler);
  ~MainLoopWakeup();
  MainLoopWakeup(const MainLoopWakeup&) = delete;
  MainLoopWakeup& operator=(const MainLoopWakeup&) = delete;

  // The callback for the C library: any thread. `data` is callbackData().
  static void notify(void* data);
  void* callbackData() { return &state_; }
  // The same wakeup from the main thread.
  void post() { notify(callbackData()); }

private:
  // Shared with the pending source, which may outlive this object.
  struct State {
    std::atomic<bool> posted{false};
    std::function<void()> handler;  // main thread only; emptied when the owner goes
  };

  // Read through callbackData() on the library's thread, so it is never
  // reassigned: only what it points to changes.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
