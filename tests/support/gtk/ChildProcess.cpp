/*
 * Spawns a program and learns of its end through a GLib child watch, which fills waitStatus_ and
 * exited_. The destructor and waitForSuccess both wait for that flag by running the main loop,
 * since the watch is dispatched from there. After a failed start pid_ is 0 and both return at
 * once.
 */
#include "support/gtk/ChildProcess.h"

#include <csignal>

#include <glibmm/main.h>

#include "platform/GLibPtr.h"
#include "support/MainLoop.h"

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  GErrorOwner error;
  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib would detach the child and the watch below could not
  // collect its status.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &pid_, error.out())) {
    g_printerr("Could not start %s: %s\n", arguments.front().c_str(), error.get()->message);
    pid_ = 0;
    return;
  }
  // The watch reaps the child; until it has, the process id stays ours.
  watch_ = Glib::signal_child_watch().connect(
      [this](GPid, int waitStatus) {
        waitStatus_ = waitStatus;
        exited_ = true;
      },
      pid_);
}

ChildProcess::~ChildProcess() {
  if (!started()) return;
  if (!exited_) {
    ::kill(pid_, SIGTERM);
    if (!runMainLoopUntil([this] { return exited_; }, std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      runMainLoopUntil([this] { return exited_; });
    }
  }
  g_spawn_close_pid(pid_);
}

bool ChildProcess::waitForSuccess(std::chrono::milliseconds timeout) {
  if (!started()) return false;
  if (!runMainLoopUntil([this] { return exited_; }, timeout)) return false;
  // A program ended by a signal fails here too, just like one with a non-zero exit status.
  return g_spawn_check_wait_status(waitStatus_, nullptr);
}
