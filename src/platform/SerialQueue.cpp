#include "platform/SerialQueue.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

struct SerialQueue::State : std::enable_shared_from_this<State> {
  struct Entry {
    Scheduler::Task work;
    Scheduler::Task then;
  };

  explicit State(Scheduler& scheduler) : scheduler(scheduler) {}

  void runNext() {
    if (queue.empty()) {
      running = false;
      return;
    }
    running = true;
    Entry entry = std::move(queue.front());
    queue.pop_front();
    inFlightThen = std::move(entry.then);
    const std::uint64_t ticket = ++inFlightTicket;
    {
      std::lock_guard lock(mutex);
      workEnded = false;
    }
    scheduler.runInBackground(
        [state = shared_from_this(), work = std::move(entry.work)] {
          if (work) work();
          {
            std::lock_guard lock(state->mutex);
            state->workEnded = true;
          }
          state->workEndedChanged.notify_all();
        },
        [state = shared_from_this(), ticket] { state->ended(ticket); });
  }

  void ended(std::uint64_t ticket) {
    // drain() has already finished this task on its own.
    if (ticket != inFlightTicket) return;
    ++inFlightTicket;
    if (auto then = std::exchange(inFlightThen, nullptr)) then();
    if (!draining) runNext();
  }

  Scheduler& scheduler;
  // Main thread only.
  std::deque<Entry> queue;
  bool running = false;
  bool draining = false;
  std::uint64_t inFlightTicket = 0;
  Scheduler::Task inFlightThen;
  // Shared with the worker: whether the task under way has ended.
  std::mutex mutex;
  std::condition_variable workEndedChanged;
  bool workEnded = true;
};

SerialQueue::SerialQueue(Scheduler& scheduler) : state_(std::make_shared<State>(scheduler)) {}

SerialQueue::~SerialQueue() = default;

void SerialQueue::submit(Scheduler::Task work, Scheduler::Task then) {
  state_->queue.push_back({std::move(work), std::move(then)});
  // While draining, drain() takes it; a task under way starts the next one.
  if (!state_->running && !state_->draining) state_->runNext();
}

void SerialQueue::drain() {
  State& state = *state_;
  if (state.draining) return;
  state.draining = true;
  if (state.running) {
    std::unique_lock lock(state.mutex);
    state.workEndedChanged.wait(lock, [&state] { return state.workEnded; });
    lock.unlock();
    // Its main-loop half, posted, will find itself finished already.
    state.ended(state.inFlightTicket);
  }
  while (!state.queue.empty()) {
    State::Entry entry = std::move(state.queue.front());
    state.queue.pop_front();
    if (entry.work) entry.work();
    if (entry.then) entry.then();
  }
  state.running = false;
  state.draining = false;
}

bool SerialQueue::isIdle() const { return !state_->running && state_->queue.empty(); }
