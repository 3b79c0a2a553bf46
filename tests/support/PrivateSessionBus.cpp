/*
 * Runs dbus-daemon in the background, reads its address and process id from its output and points
 * this process at that bus; the destructor signals the same id.
 */
#include "support/PrivateSessionBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include "platform/GLibPtr.h"

PrivateSessionBus::PrivateSessionBus() {
  gchar* output = nullptr;
  gint exitStatus = 0;
  // With --fork the started command exits once the daemon is in the background, so the synchronous
  // spawn does not wait for the daemon's whole life.
  const gchar* argv[] = {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1", nullptr};
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                &output, nullptr, &exitStatus, nullptr);
  const GCharPtr standardOutput(output);
  if (!ran || exitStatus != 0) return;
  // Two lines: the address, then the daemon's process id.
  const std::unique_ptr<gchar*[], GLibFree<g_strfreev>> lines(
      g_strsplit(standardOutput ? standardOutput.get() : "", "\n", 3));
  if (lines[0] && lines[1]) {
    address_ = lines[0];
    daemon_ = static_cast<pid_t>(std::atoi(lines[1]));
  }
  if (daemon_ > 0) g_setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_ > 0) ::kill(daemon_, SIGTERM);
}
