/*
 * Holds jobs in a map keyed by due time and sequence number, and runs them on the thread that
 * calls advance(). The mutex guards the queue and is released before a task runs, so a task may
 * itself schedule or post.
 */
#include "support/ManualScheduler.h"

#include <algorithm>

struct ManualScheduler::Entry final : Scheduler::Job::State {
  Task task;
  bool pending = true;

  void cancel() override {
    pending = false;
    task = nullptr;
  }
  bool isPending() const override { return pending; }
};

Scheduler::Job ManualScheduler::schedule(Duration delay, Task task) {
  auto entry = std::make_shared<Entry>();
  entry->task = std::move(task);
  std::lock_guard lock(mutex_);
  // A negative delay counts as zero, and the sequence number keeps jobs with equal due times apart
  // and in order.
  queue_.emplace(Key{now_ + std::max(delay, Duration::zero()), nextSequence_++}, entry);
  return Job(entry);
}

void ManualScheduler::post(Task task) {
  // Posted jobs are not cancellable: keep the entry only in the queue.
  auto entry = std::make_shared<Entry>();
  entry->task = std::move(task);
  std::lock_guard lock(mutex_);
  queue_.emplace(Key{now_, nextSequence_++}, std::move(entry));
}

void ManualScheduler::dispatchInBackground(Task work, Task then) {
  if (holdingBackgroundWork_) {
    heldBackgroundWork_.emplace_back(std::move(work), std::move(then));
    return;
  }
  work();
  post(std::move(then));
}

void ManualScheduler::finishBackgroundWork() {
  holdingBackgroundWork_ = false;
  // Clearing the flag and emptying the member first lets work that dispatches more work run it
  // inline, without touching the list being walked.
  auto held = std::exchange(heldBackgroundWork_, {});
  for (auto& [work, then] : held) {
    work();
    post(std::move(then));
  }
}

void ManualScheduler::advance(Duration duration) {
  const TimePoint end = now_ + duration;
  for (;;) {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard lock(mutex_);
      auto first = queue_.begin();
      if (first == queue_.end() || first->first.first > end) break;
      // With jobs due at 5 and 20, advancing from 0 by 10 runs the first at 5, then leaves the
      // clock at 10 and the second queued.
      now_ = std::max(now_, first->first.first);
      entry = std::move(first->second);
      queue_.erase(first);
    }
    // Cancelling leaves the entry in the queue; it is dropped here once due.
    if (!entry->pending) continue;
    entry->pending = false;
    Task task = std::move(entry->task);
    entry->task = nullptr;
    if (task) task();
  }
  now_ = end;
}

std::size_t ManualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [key, entry] : queue_) count += entry->pending ? 1 : 0;
  return count;
}
