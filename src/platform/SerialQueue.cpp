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
    // The posted half owns the task's own half; the state only looks at it,
    // for drain(), so that nothing the half holds can keep the state alive.
    auto then = std::make_shared<Scheduler::Task>(std::move(entry.then));
    inFlightThen = then;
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
        [state = shared_from_this(), ticket, then] { state->ended(ticket, *then); });
  }

  void ended(std::uint64_t ticket, Scheduler::Task& then) {
    // drain() has already finished this task on its own.
    if (ticket != inFlightTicket) return;
    ++inFlightTicket;
    inFlightThen.reset();
    if (auto task = std::exchange(then, nullptr)) task();
    if (!draining) runNext();
  }

  Scheduler& scheduler;
  // Main thread only.
  std::deque<Entry> queue;
  bool running = false;
  bool draining = false;
  std::uint64_t inFlightTicket = 0;
  std::weak_ptr<Scheduler::Task> inFlightThen;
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
    Scheduler::Task none;
    const auto then = state.inFlightThen.lock();
    state.ended(state.inFlightTicket, then ? *then : none);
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
