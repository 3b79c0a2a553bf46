#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/TemporaryDirectory.h"

// A PulseAudio daemon of the test's own, with a private runtime folder and a
// null sink as its only (so default) output, named in PULSE_SERVER for this
// process. Whatever plays there can be recorded from @DEFAULT_MONITOR@, and
// nothing reaches or comes from the machine's own sound. The constructor
// waits until the daemon accepts connections; the destructor ends it by its
// process id and restores PULSE_SERVER. Create it before anything connects.
class PrivatePulseServer {
public:
  PrivatePulseServer();
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  bool isRunning() const { return daemon_ > 0; }
  // Stops the daemon in its tracks (SIGSTOP) until resume(): connections are
  // still accepted, but nothing is answered. Any thread.
  void pause();
  void resume();
  const std::string& address() const { return address_; }

private:
  TemporaryDirectory runtime_;
  pid_t daemon_ = -1;
  std::string address_;
  bool hadServer_ = false;
  std::string previousServer_;
};

// Starts a program with its output discarded; its process id, or -1.
// `environment` null means this process's own.
pid_t spawnQuietly(std::vector<std::string> arguments, char** environment);
// Ends a process started by spawnQuietly and reaps it.
void endProcess(pid_t process);
