#include "platform/MainLoopWakeup.h"

#include <utility>

#include "platform/Scheduler.h"

MainLoopWakeup::MainLoopWakeup(std::function<void()> handler) { state_->handler = std::move(handler); }

MainLoopWakeup::~MainLoopWakeup() { state_->handler = nullptr; }

void MainLoopWakeup::notify(void* data) {
  const std::shared_ptr<State>& state = *static_cast<const std::shared_ptr<State>*>(data);
  // One pending source is enough however often the library calls.
  if (state->posted.exchange(true)) return;
  Scheduler::main().post([state] {
    state->posted = false;
    // A copy: the handler may destroy the owner, which empties the original.
    const std::function<void()> handler = state->handler;
    if (handler) handler();
  });
}
