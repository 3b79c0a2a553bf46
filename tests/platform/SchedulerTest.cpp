/*
 * Checks two schedulers against the same expectations about delayed, cancelled and background
 * jobs. ManualScheduler has a clock that moves only when a test advances it, so its due times can
 * be checked to the millisecond. Scheduler::main runs on the GLib loop in real time, so those
 * tests turn the loop until a condition holds and then drain it to catch stray calls. A job handle
 * owns its job: dropping the handle cancels the job unless it was detached.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/ManualScheduler.h"
#include "platform/Scheduler.h"
#include "support/MainLoop.h"

using namespace std::chrono_literals;

TEST(ManualSchedulerTest, RunsJobsInDueOrderAndMovesTheClock) {
  ManualScheduler scheduler;
  std::vector<std::string> ran;
  auto late = scheduler.schedule(300ms, [&] { ran.push_back("late"); });
  auto early = scheduler.schedule(100ms, [&] { ran.push_back("early"); });
  auto sameTime = scheduler.schedule(100ms, [&] { ran.push_back("same time, scheduled later"); });
  const auto start = scheduler.now();

  // One millisecond short of the due time nothing may run; the next millisecond makes it exactly
  // 100 and both jobs run in the order they were scheduled.
  scheduler.advance(99ms);
  EXPECT_TRUE(ran.empty());
  scheduler.advance(1ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "same time, scheduled later"}));
  EXPECT_TRUE(late.isPending());
  EXPECT_FALSE(early.isPending());
  scheduler.advance(500ms);
  EXPECT_EQ(ran.back(), "late");
  EXPECT_EQ(scheduler.now() - start, 600ms);
}

TEST(ManualSchedulerTest, AJobSeesItsOwnTimeAndCanScheduleMore) {
  ManualScheduler scheduler;
  const auto start = scheduler.now();
  std::vector<Scheduler::Duration> times;
  // Declared outside the first job because it must outlive that callback. As a local in there it
  // would be destroyed on return, and the second job cancelled with it.
  Scheduler::Job second;
  auto first = scheduler.schedule(100ms, [&] {
    times.push_back(std::chrono::duration_cast<Scheduler::Duration>(scheduler.now() - start));
    second = scheduler.schedule(50ms, [&] {
      times.push_back(std::chrono::duration_cast<Scheduler::Duration>(scheduler.now() - start));
    });
  });
  // A single advance runs both jobs, and the clock stops at each due time on the way: 100 ms, then
  // 100 + 50 = 150 ms, instead of jumping to one second.
  scheduler.advance(1s);
  EXPECT_EQ(times, (std::vector<Scheduler::Duration>{100ms, 150ms}));
}

TEST(ManualSchedulerTest, CancelledAndDroppedJobsNeverRun) {
  ManualScheduler scheduler;
  int runs = 0;
  auto cancelled = scheduler.schedule(10ms, [&] { ++runs; });
  cancelled.cancel();
  { auto dropped = scheduler.schedule(10ms, [&] { ++runs; }); }
  // This job adds 10 and the others 1, so a total of exactly 10 shows that only the detached one
  // ran.
  auto detached = scheduler.schedule(10ms, [&] { runs += 10; });
  detached.detach();
  scheduler.advance(1s);
  EXPECT_EQ(runs, 10);
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(CancellableDelayTest, StartReplacesThePendingJob) {
  ManualScheduler scheduler;
  CancellableDelay delay(scheduler);
  std::vector<int> ran;
  delay.start(450ms, [&] { ran.push_back(1); });
  scheduler.advance(400ms);
  // The first job was due at 450 ms. Restarting at 400 moves the due time to 850, so nothing has
  // run at 800 and only the second job runs 50 ms later.
  delay.start(450ms, [&] { ran.push_back(2); });
  scheduler.advance(400ms);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(delay.isPending());
  scheduler.advance(50ms);
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_FALSE(delay.isPending());

  delay.start(10ms, [&] { ran.push_back(3); });
  delay.cancel();
  scheduler.advance(1s);
  EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(MainLoopSchedulerTest, RunsDelaysAndCancelsThemOnTheGLibLoop) {
  auto& scheduler = Scheduler::main();
  int fired = 0;
  int cancelledRuns = 0;
  auto job = scheduler.schedule(20ms, [&] { ++fired; });
  auto cancelled = scheduler.schedule(5ms, [&] { ++cancelledRuns; });
  cancelled.cancel();
  EXPECT_TRUE(job.isPending());
  ASSERT_TRUE(runMainLoopUntil([&] { return fired == 1; }));
  EXPECT_FALSE(job.isPending());
  // The cancelled job was due at 5 ms, before the one waited for at 20 ms, so a failed cancel
  // would show by now.
  drainMainLoop();
  EXPECT_EQ(cancelledRuns, 0);
}

TEST(MainLoopSchedulerTest, AJobMayCancelItselfWhileRunning) {
  // Made without a scheduler, this delay is driven by the main loop, which the test turns below.
  CancellableDelay delay;
  int runs = 0;
  delay.start(1ms, [&] {
    ++runs;
    delay.cancel();
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return runs == 1; }));
  drainMainLoop();
  EXPECT_EQ(runs, 1);
}

TEST(MainLoopSchedulerTest, PostFromAnotherThreadRunsOnTheMainLoop) {
  auto& scheduler = Scheduler::main();
  std::thread::id ranOn;
  bool ran = false;
  std::thread worker([&] {
    scheduler.post([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  // The worker only queues the job and ends. The job itself writes the two variables on this
  // thread while the loop is turned, so they need no lock.
  worker.join();
  ASSERT_TRUE(runMainLoopUntil([&] { return ran; }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainLoopSchedulerTest, BackgroundWorkRunsOffTheMainLoopAndHandsItsResultBack) {
  auto& scheduler = Scheduler::main();
  const auto mainThread = std::this_thread::get_id();
  std::thread::id workedOn;
  std::thread::id answeredOn;
  std::optional<std::vector<int>> answer;
  // The first function runs on another thread and its return value is moved into the second, which
  // runs on the main loop. The captured locals are still alive because the test waits for the
  // answer.
  scheduler.runInBackground(
      [&] {
        workedOn = std::this_thread::get_id();
        return std::vector<int>{1, 2, 3};
      },
      [&](std::vector<int> result) {
        answeredOn = std::this_thread::get_id();
        answer = std::move(result);
      });
  EXPECT_FALSE(answer) << "the result never arrives inside the call";
  ASSERT_TRUE(runMainLoopUntil([&] { return answer.has_value(); }));
  EXPECT_NE(workedOn, mainThread);
  EXPECT_EQ(answeredOn, mainThread);
  EXPECT_EQ(*answer, (std::vector<int>{1, 2, 3}));
}

TEST(ManualSchedulerTest, BackgroundWorkRunsInlineAndItsAnswerOnTheNextTurn) {
  ManualScheduler scheduler;
  std::vector<std::string> steps;
  // Work that returns nothing pairs with a second function that takes no argument. The manual
  // scheduler does the work before the call returns, but holds back the second function until the
  // next turn, as the real loop would.
  scheduler.runInBackground([&] { steps.push_back("work"); }, [&] { steps.push_back("then"); });
  EXPECT_EQ(steps, std::vector<std::string>{"work"});
  scheduler.runPending();
  EXPECT_EQ(steps, (std::vector<std::string>{"work", "then"}));
}
