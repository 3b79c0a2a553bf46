#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/ScopedConnection.h"

// A program a test runs beside itself (a window manager, an input tool),
// watched from the default main context. Its standard output is dropped; what
// it writes to standard error lands in the test's log. Main thread only.
class ChildProcess {
public:
  // Starts the program named by the first of `arguments` (looked up on PATH)
  // with the others as its arguments; started() tells whether that worked.
  explicit ChildProcess(const std::vector<std::string>& arguments);
  // Ends a program still running (SIGTERM, then SIGKILL if it lingers) and
  // waits for it, running the main loop meanwhile.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  bool hasExited() const { return exited_; }
  // Runs the main loop until the program ends or `timeout` passes; whether it
  // ended, with status 0, in time.
  bool waitForSuccess(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
  GPid pid_ = 0;
  bool exited_ = false;
  int waitStatus_ = 0;
  ScopedConnection watch_;
};
