/*
 * Launches a pulseaudio child process, polls its Unix socket until a connection succeeds, and only
 * then points this process's PULSE_SERVER at it. The child runs with an edited copy of the
 * environment whose runtime and home paths lie in the temporary folder. daemon_ carries the
 * outcome: a positive id once the server answers, -1 after a failure, and the destructor reads it
 * to decide whether PULSE_SERVER has to be put back.
 */
#include "support/PrivatePulseServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include "platform/GLibPtr.h"

namespace {

// Tries a real connection, since a socket file can exist with nobody listening on it.
bool acceptsConnections(const std::filesystem::path& socketPath) {
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return connected;
}

}  // namespace

// Taken by value because argv needs writable pointers, which stay valid only while these strings
// live.
pid_t spawnQuietly(std::vector<std::string> arguments, char** environment) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself, and the waitpid calls on
  // this id could not work.
  const bool started = g_spawn_async(nullptr, argv.data(), environment,
                                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                     nullptr, nullptr, &pid, nullptr);
  return started ? pid : -1;
}

void endProcess(pid_t process) {
  if (process <= 0) return;
  ::kill(process, SIGTERM);
  int status = 0;
  ::waitpid(process, &status, 0);
}

PrivatePulseServer::PrivatePulseServer() {
  const auto runtime = runtime_.path() / "pulse";
  const auto socketPath = runtime / "native";
  GStrvPtr environment(g_get_environ());
  for (const auto& [name, value] : {std::pair{"PULSE_RUNTIME_PATH", runtime.string()},
                                    {"XDG_RUNTIME_DIR", runtime_.path().string()},
                                    {"HOME", runtime_.path().string()}}) {
    // g_environ_setenv consumes the array and may return a reallocated one, so ownership is
    // released to it and the result taken back.
    environment.reset(g_environ_setenv(environment.release(), name, value.c_str(), TRUE));
  }
  environment.reset(g_environ_unsetenv(environment.release(), "PULSE_SERVER"));
  daemon_ = spawnQuietly({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "--load=module-null-sink sink_name=recording_test",
                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socketPath.string()},
                  environment.get());
  if (daemon_ <= 0) return;
  // Only a safety net against a daemon that never starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!acceptsConnections(socketPath)) {
    int status = 0;
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_ || std::chrono::steady_clock::now() > deadline) {
      endProcess(daemon_);
      daemon_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  address_ = "unix:" + socketPath.string();
  // Copied into a string before the variable is overwritten, as the pointer from getenv may not
  // survive that. hadServer_ tells an empty earlier value from none at all.
  if (const char* previous = std::getenv("PULSE_SERVER")) {
    hadServer_ = true;
    previousServer_ = previous;
  }
  g_setenv("PULSE_SERVER", address_.c_str(), TRUE);
}

void PrivatePulseServer::pause() {
  if (daemon_ > 0) ::kill(daemon_, SIGSTOP);
}

void PrivatePulseServer::resume() {
  if (daemon_ > 0) ::kill(daemon_, SIGCONT);
}

PrivatePulseServer::~PrivatePulseServer() {
  // A stopped daemon would not end.
  resume();
  // The id is passed by value, so daemon_ stays positive here and the check below still tells
  // whether the constructor had set PULSE_SERVER.
  endProcess(daemon_);
  if (daemon_ <= 0) return;
  if (hadServer_) {
    g_setenv("PULSE_SERVER", previousServer_.c_str(), TRUE);
  } else {
    g_unsetenv("PULSE_SERVER");
  }
}
