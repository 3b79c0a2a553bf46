#pragma once

#include <memory>

#include "platform/Scheduler.h"

// Work that must happen in order off the main loop (the writes of one file,
// the saves of one store): one task at a time on a worker, each started once
// the one before has ended, so the order of the calls is the order of their
// effects. Main thread only. Work queued when the handle is destroyed still
// runs; the queue's state lives until its last task has ended.
class SerialQueue {
public:
  explicit SerialQueue(Scheduler& scheduler);
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;
  ~SerialQueue();

  // Runs `work` on a worker after everything submitted before it, then
  // `then` on the main loop. `work` must not touch main-loop state.
  void submit(Scheduler::Task work, Scheduler::Task then = {});

  // At shutdown, when no main-loop turn is coming: waits for the task under
  // way, then runs everything still queued on this thread, in order, each
  // followed by its main-loop half. What those halves submit runs too. The
  // queue is empty afterwards and goes on as before.
  void drain();

  bool isIdle() const;

private:
  struct State;
  std::shared_ptr<State> state_;
};
