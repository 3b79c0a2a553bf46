#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Scheduler.h"

// A scheduler whose clock moves only when a test says so. Jobs run in order
// of due time, then of scheduling. Background work runs inline, at once, and
// its main-loop half is posted like any other job.
class ManualScheduler final : public Scheduler {
public:
  [[nodiscard]] Job schedule(Duration delay, Task task) override;
  void post(Task task) override;
  TimePoint now() const override { return now_; }

  // Runs every job due by now + `duration`, moving the clock to each job's
  // time as it runs, and leaves the clock at now + `duration`.
  void advance(Duration duration);
  // Runs the jobs due now, including those they post.
  void runPending() { advance(Duration::zero()); }
  std::size_t pendingCount() const;

  // While held, background work waits, as on a busy worker thread, until
  // finishBackgroundWork() runs it (each then posted as usual).
  void holdBackgroundWork() { holdingBackgroundWork_ = true; }
  void finishBackgroundWork();
  // How much background work waits while held.
  std::size_t heldBackgroundWorkCount() const { return heldBackgroundWork_.size(); }

protected:
  void dispatchInBackground(Task work, Task then) override;

private:
  struct Entry;
  using Key = std::pair<TimePoint, std::uint64_t>;

  TimePoint now_{};
  std::uint64_t nextSequence_ = 0;
  mutable std::mutex mutex_;
  std::map<Key, std::shared_ptr<Entry>> queue_;
  bool holdingBackgroundWork_ = false;
  std::vector<std::pair<Task, Task>> heldBackgroundWork_;
};
