/*
 * Runs a SOCKS5 or HTTP proxy as a child process for a test. The constructor picks a port with
 * closedPort(), hands it to the program by argument or config file, and runs the main loop until
 * isListening() can connect, so port() is usable once construction has succeeded.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/ChildProcess.h"

// A port nothing listens on: a server's, once it has gone.
inline int closedPort() {
  TestHttpServer server;
  return server.port();
}

inline bool isListening(int port) {
  // A failed connection gives null and so false; the reason is not asked for, hence the null error
  // argument.
  const GObjectPtr<GSocketClient> client = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
  const auto connection = GObjectPtr<GSocketConnection>::adopt(
      g_socket_client_connect_to_host(client.get(), "127.0.0.1", static_cast<guint16>(port), nullptr, nullptr));
  return static_cast<bool>(connection);
}

// A real proxy on 127.0.0.1, from the distribution's packages.
class LocalProxy {
public:
  enum class Kind { socks5, http };

  LocalProxy(Kind kind, const std::optional<std::pair<std::string, std::string>>& user) : port_(closedPort()) {
    std::vector<std::string> arguments;
    if (kind == Kind::socks5) {
      arguments = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
      if (user) arguments.insert(arguments.end(), {"-u", user->first, "-P", user->second});
    } else {
      std::string config = "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nTimeout 30\nLogLevel Info\nLogFile \"" +
                           (folder_ / "tinyproxy.log").string() + "\"\n";
      if (user) config += "BasicAuth " + user->first + " " + user->second + "\n";
      writeFile(folder_ / "tinyproxy.conf", config);
      // With -d the program stays in the foreground, so the child process started below is the
      // proxy itself.
      arguments = {"tinyproxy", "-d", "-c", (folder_ / "tinyproxy.conf").string()};
    }
    process_ = std::make_unique<ChildProcess>(arguments);
    EXPECT_TRUE(process_->started()) << arguments.front();
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failure
    // here is recorded and the test goes on.
    EXPECT_TRUE(runMainLoopUntil([&] { return isListening(port_); })) << arguments.front() << " listens";
  }

  int port() const { return port_; }
  void stop() { process_.reset(); }
  // What an HTTP proxy wrote to its log so far: one line per request it took.
  std::string log() const {
    const auto file = folder_ / "tinyproxy.log";
    return std::filesystem::exists(file) ? readFile(file) : std::string();
  }

private:
  // Declared before process_ and so destroyed after it: the config and log outlive the process
  // object, and log() still works after stop().
  TemporaryDirectory folder_;
  int port_;
  std::unique_ptr<ChildProcess> process_;
};
