/*
 * Starts a throwaway keyring daemon for tests that need a Secret Service and stops it again at the
 * end of the object's life. The constructor needs a running private bus, points the daemon's data
 * and runtime folders at a temporary directory, feeds it the password and then polls the bus until
 * the service name has an owner. If a step fails, the object still exists but reports that it
 * isn't ready, so callers have to ask before using it.
 */
#pragma once

#include <chrono>
#include <memory>
#include <csignal>
#include <string>
#include <thread>

#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryDirectory.h"

// A Secret Service of the test's own: gnome-keyring on a private session
// bus, its login keyring in a fresh folder, unlocked with a password on
// standard input, so a default collection exists and nothing prompts.
class PrivateKeyring {
public:
  PrivateKeyring() {
    if (!bus_.isRunning()) return;
    gchar** environment = g_get_environ();
    // Each call may reallocate the array and return a new pointer, so the result is assigned back
    // and ownership is taken only after the last change.
    environment = g_environ_setenv(environment, "XDG_DATA_HOME", (home_ / "data").c_str(), TRUE);
    environment = g_environ_setenv(environment, "XDG_RUNTIME_DIR", home_.path().c_str(), TRUE);
    const std::unique_ptr<gchar*[], GLibFree<g_strfreev>> ownedEnvironment(environment);
    const gchar* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
    gint input = -1;
    // The child must not be reaped by GLib, because the destructor waits for this very process id.
    const bool spawned = g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), environment,
                                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                                                  &daemon_, &input, nullptr, nullptr, nullptr);
    if (!spawned) return;
    const std::string unlock = "keyring password";
    (void)!::write(input, unlock.data(), unlock.size());
    ::close(input);
    ready_ = waitForService();
  }
  ~PrivateKeyring() {
    // The id stays -1 when nothing was started, and kill with -1 would signal every process the
    // user may signal.
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  bool isReady() const { return ready_; }

private:
  bool waitForService() {
    const auto connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        bus_.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!connection) return false;
    // At most 200 tries with 50 ms between them, so about ten seconds of sleep before giving up.
    for (int attempt = 0; attempt < 200; ++attempt) {
      const GVariantPtr reply(g_dbus_connection_call_sync(
          connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
          g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr));
      gboolean owned = FALSE;
      // A failed call gives no reply and leaves the flag false, so it counts as one more try and
      // not as an error.
      if (reply) g_variant_get(reply.get(), "(b)", &owned);
      if (owned) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Members are destroyed after the destructor's body, so the bus and the folder still exist while
  // the daemon shuts down.
  PrivateSessionBus bus_;
  TemporaryDirectory home_;
  GPid daemon_ = -1;
  bool ready_ = false;
};
