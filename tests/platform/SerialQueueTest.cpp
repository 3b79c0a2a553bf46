/*
 * Checks that a serial queue runs the first half of each task on a worker, one at a time, and the
 * second half on the main loop, both in the order of submission. The tests record what ran in a
 * Trace or a plain vector, then let the main loop, drain() or a hand-driven scheduler finish the
 * work. They also cover tasks queued from within a task and a queue destroyed while work is
 * pending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"

using namespace std::chrono_literals;

namespace {

// What the workers and the main loop saw, in order.
struct Trace {
  void worked(int task) {
    const int running = ++runningNow;
    mostAtOnce = std::max(mostAtOnce.load(), running);
    // Keeps the task open long enough for a second worker to overlap it and raise mostAtOnce above
    // 1.
    std::this_thread::sleep_for(2ms);
    {
      std::lock_guard lock(mutex);
      works.push_back(task);
    }
    --runningNow;
  }

  std::mutex mutex;
  std::vector<int> works;
  // Needs no lock, unlike works: the second halves that fill it run on the test's own thread, from
  // the main loop or from drain().
  std::vector<int> thens;
  std::atomic<int> runningNow = 0;
  std::atomic<int> mostAtOnce = 0;
};

std::vector<int> upTo(int count) {
  std::vector<int> values(count);
  for (int value = 0; value < count; ++value) values[value] = value;
  return values;
}

}  // namespace

TEST(SerialQueueTest, RunsOneTaskAtATimeOnAWorkerInTheOrderOfTheCalls) {
  SerialQueue queue(Scheduler::main());
  Trace trace;
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> workedOffTheMainThread = true;
  for (int task = 0; task < 20; ++task)
    queue.submit(
        [&, task] {
          if (std::this_thread::get_id() == mainThread) workedOffTheMainThread = false;
          trace.worked(task);
        },
        [&, task] { trace.thens.push_back(task); });
  // The second halves need the main loop, which has not run yet, so the queue cannot be idle
  // however fast the worker is.
  EXPECT_FALSE(queue.isIdle());

  ASSERT_TRUE(runMainLoopUntil([&] { return trace.thens.size() == 20; }));
  EXPECT_EQ(trace.works, upTo(20));
  EXPECT_EQ(trace.thens, upTo(20));
  EXPECT_EQ(trace.mostAtOnce, 1);
  EXPECT_TRUE(workedOffTheMainThread);
  EXPECT_TRUE(queue.isIdle());
}

TEST(SerialQueueTest, DrainFinishesWhatIsQueuedWithoutTheMainLoopAndEachHalfRunsOnce) {
  SerialQueue queue(Scheduler::main());
  Trace trace;
  for (int task = 0; task < 5; ++task)
    queue.submit([&, task] { trace.worked(task); },
                 [&, task] {
                   trace.thens.push_back(task);
                   // A half that queues more: drain finishes that too.
                   if (task == 4) queue.submit([&] { trace.worked(5); }, [&] { trace.thens.push_back(5); });
                 });

  queue.drain();
  EXPECT_EQ(trace.works, upTo(6));
  EXPECT_EQ(trace.thens, upTo(6));
  EXPECT_TRUE(queue.isIdle());

  // The first task's posted half arrives later and finds itself done.
  drainMainLoop();
  // Gives anything still posted from a worker time to reach the main loop, so that a half run
  // twice would show up in thens.
  std::this_thread::sleep_for(10ms);
  drainMainLoop();
  EXPECT_EQ(trace.thens, upTo(6));

  // The queue goes on as before.
  queue.submit([&] { trace.worked(6); }, [&] { trace.thens.push_back(6); });
  ASSERT_TRUE(runMainLoopUntil([&] { return trace.thens.size() == 7; }));
  EXPECT_EQ(trace.works, upTo(7));
}

TEST(SerialQueueTest, WorkQueuedBeforeTheHandleGoesStillRuns) {
  ManualScheduler scheduler;
  scheduler.holdBackgroundWork();
  std::vector<int> done;
  {
    SerialQueue queue(scheduler);
    queue.submit([&] { done.push_back(1); }, [&] { done.push_back(2); });
    queue.submit([&] { done.push_back(3); }, [&] { done.push_back(4); });
  }
  // Two rounds, because each task needs a background step followed by a main-loop step. The
  // expected 1, 2, 3, 4 also puts the first task's second half ahead of the second task's work.
  scheduler.finishBackgroundWork();
  scheduler.runPending();
  scheduler.finishBackgroundWork();
  scheduler.runPending();
  EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4}));
}
