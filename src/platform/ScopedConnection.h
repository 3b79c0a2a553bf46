/*
 * Ties a signal connection to its holder's lifetime; a move leaves the source empty, so one holder
 * disconnects it.
 */
#pragma once

#include <utility>

#include <sigc++/connection.h>

// A connection that disconnects when it goes away (sigc++ 3.4 has none).
class ScopedConnection {
public:
  ScopedConnection() = default;
  ScopedConnection(sigc::connection connection) : connection_(std::move(connection)) {}
  // Without the exchange, the source could still refer to the slot and disconnect it when
  // destroyed.
  ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      // Overwriting a sigc::connection does not disconnect its slot.
      connection_.disconnect();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { connection_.disconnect(); }

  void disconnect() { connection_.disconnect(); }
  bool isConnected() const { return connection_.connected(); }

private:
  sigc::connection connection_;
};
