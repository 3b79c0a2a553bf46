#include "platform/Scheduler.h"

#include <algorithm>
#include <utility>

#include <glib.h>

#include "platform/GLibPtr.h"

Scheduler::Job& Scheduler::Job::operator=(Job&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Scheduler::Job::cancel() {
  if (state_) {
    state_->cancel();
    state_.reset();
  }
}

bool Scheduler::Job::isPending() const { return state_ && state_->isPending(); }

void CancellableDelay::start(Scheduler::Duration delay, Scheduler::Task task) {
  job_.cancel();
  job_ = scheduler_->schedule(delay, std::move(task));
}

namespace {

// A GLib source that runs one task. The source holds one reference to the
// state and the Job handle another; the task itself is dropped as soon as it
// ran or was cancelled, so captured objects do not outlive their use.
struct GLibJobState final : Scheduler::Job::State {
  guint sourceId = 0;
  Scheduler::Task task;

  void cancel() override {
    if (sourceId != 0) {
      const guint id = std::exchange(sourceId, 0);
      g_source_remove(id);
    }
    task = nullptr;
  }
  bool isPending() const override { return sourceId != 0; }
};

using JobData = CallbackData<std::shared_ptr<GLibJobState>>;
using PostedData = CallbackData<Scheduler::Task>;

gboolean runJob(gpointer data) {
  auto& state = *JobData::peek(data);
  state.sourceId = 0;
  // The task may cancel or replace its own handle; keep it alive meanwhile.
  Scheduler::Task task = std::move(state.task);
  state.task = nullptr;
  if (task) task();
  return G_SOURCE_REMOVE;
}

gboolean runPosted(gpointer data) {
  PostedData::peek(data)();
  return G_SOURCE_REMOVE;
}

class MainLoopScheduler final : public Scheduler {
public:
  Job schedule(Duration delay, Task task) override {
    auto state = std::make_shared<GLibJobState>();
    state->task = std::move(task);
    // The main loop counts milliseconds in 32 bits: a longer delay waits as long as it can.
    const auto milliseconds = static_cast<guint>(std::clamp<Duration::rep>(delay.count(), 0, G_MAXUINT));
    state->sourceId = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, runJob, JobData::pass(state), &JobData::destroy);
    return Job(std::move(state));
  }

  void post(Task task) override {
    // The default main context: safe from any thread, and runs before idle
    // redraw work so views see coalesced changes in the same frame.
    const GSourcePtr source(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_HIGH_IDLE);
    g_source_set_callback(source.get(), runPosted, PostedData::pass(std::move(task)), &PostedData::destroy);
    g_source_attach(source.get(), nullptr);
  }

  TimePoint now() const override { return std::chrono::steady_clock::now(); }

protected:
  void dispatchInBackground(Task work, Task then) override {
    // A shared pool (not exclusive): its threads need no joining at exit and
    // are reused across jobs. At most one per processor at a time.
    static GThreadPool* const pool =
        g_thread_pool_new(&runBackgroundJob, this, static_cast<gint>(g_get_num_processors()), FALSE, nullptr);
    g_thread_pool_push(pool, BackgroundData::pass(BackgroundJob{std::move(work), std::move(then)}), nullptr);
  }

private:
  struct BackgroundJob {
    Task work;
    Task then;
  };

  using BackgroundData = CallbackData<BackgroundJob>;

  // Runs on a pool thread.
  static void runBackgroundJob(gpointer data, gpointer schedulerData) {
    const auto job = BackgroundData::take(data);
    job->work();
    // Whatever `work` captured goes here, off the main loop: a big list
    // takes a while to free.
    job->work = nullptr;
    static_cast<MainLoopScheduler*>(schedulerData)->post(std::move(job->then));
  }
};

}  // namespace

Scheduler& Scheduler::main() {
  static MainLoopScheduler scheduler;
  return scheduler;
}
