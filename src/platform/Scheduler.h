#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Where timers, debounces and "next turn" jobs run: the GLib main loop in the
// app, a manual clock in tests. All calls are made on the main thread unless a
// function says otherwise.
class Scheduler {
public:
  using Task = std::function<void()>;
  using Duration = std::chrono::milliseconds;
  using TimePoint = std::chrono::steady_clock::time_point;

  // A scheduled job. Destroying or cancelling the handle cancels the job if it
  // has not run yet; detach() lets it run on its own.
  class Job {
  public:
    struct State;
    Job() = default;
    explicit Job(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Job(Job&&) noexcept = default;
    Job& operator=(Job&& other) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { cancel(); }

    void cancel();
    void detach() { state_.reset(); }
    bool isPending() const;

  private:
    std::shared_ptr<State> state_;
  };

  virtual ~Scheduler() = default;

  // Runs `task` once after `delay`.
  [[nodiscard]] virtual Job schedule(Duration delay, Task task) = 0;
  // Runs `task` on the next main-loop turn, before ordinary idle work.
  // Safe to call from any thread.
  virtual void post(Task task) = 0;
  virtual TimePoint now() const = 0;

  // Runs `work` on a worker thread, then `then` on the main loop. Nothing is
  // cancelled: `then` checks a Lifetime::Token when its owner may be gone.
  // `work` must not touch main-loop state. A manual scheduler runs `work`
  // inline and posts `then`, so tests need no threads.
  void runInBackground(Task work, Task then) { dispatchInBackground(std::move(work), std::move(then)); }
  // The same, handing what `work` returns to `then`.
  template <typename Work, typename Then>
    requires(!std::is_void_v<std::invoke_result_t<Work&>>)
  void runInBackground(Work work, Then then) {
    using Result = std::invoke_result_t<Work&>;
    auto result = std::make_shared<std::optional<Result>>();
    dispatchInBackground([work = std::move(work), result]() mutable { result->emplace(work()); },
                         [then = std::move(then), result]() mutable { then(std::move(**result)); });
  }

  // The GLib main loop of the default main context.
  static Scheduler& main();

protected:
  virtual void dispatchInBackground(Task work, Task then) = 0;
};

// What a Job shares with the scheduler that runs it.
struct Scheduler::Job::State {
  virtual ~State() = default;
  virtual void cancel() = 0;
  virtual bool isPending() const = 0;
};

// One pending delay at a time: start() cancels the previous one.
class CancellableDelay {
public:
  explicit CancellableDelay(Scheduler& scheduler = Scheduler::main()) : scheduler_(&scheduler) {}

  void start(Scheduler::Duration delay, Scheduler::Task task);
  void cancel() { job_.cancel(); }
  bool isPending() const { return job_.isPending(); }

private:
  Scheduler* scheduler_;
  Scheduler::Job job_;
};
