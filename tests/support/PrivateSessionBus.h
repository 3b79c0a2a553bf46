#pragma once

#include <string>

#include <sys/types.h>

// A D-Bus session bus of the test's own, started with dbus-daemon and named
// in DBUS_SESSION_BUS_ADDRESS for this process, so tests that need a bus (a
// second application instance, the file manager, a secret store) neither
// need one from the machine nor meet the user's. Create it before anything
// connects to the session bus; the daemon ends with the object.
class PrivateSessionBus {
public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool isRunning() const { return daemon_ > 0; }
  const std::string& address() const { return address_; }

private:
  pid_t daemon_ = -1;
  std::string address_;
};
