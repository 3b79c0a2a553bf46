#include "support/PrivateSessionBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

PrivateSessionBus::PrivateSessionBus() {
  gchar* standardOutput = nullptr;
  gint exitStatus = 0;
  const gchar* argv[] = {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1", nullptr};
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                    &standardOutput, nullptr, &exitStatus, nullptr) ||
      exitStatus != 0) {
    g_free(standardOutput);
    return;
  }
  // Two lines: the address, then the daemon's process id.
  gchar** lines = g_strsplit(standardOutput ? standardOutput : "", "\n", 3);
  if (lines[0] && lines[1]) {
    address_ = lines[0];
    daemon_ = static_cast<pid_t>(std::atoi(lines[1]));
  }
  g_strfreev(lines);
  g_free(standardOutput);
  if (daemon_ > 0) g_setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_ > 0) ::kill(daemon_, SIGTERM);
}
