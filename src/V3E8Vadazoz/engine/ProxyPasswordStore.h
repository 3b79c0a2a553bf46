#pragma once

#include <optional>
#include <string>

// Where the finder proxy's password is kept (the desktop's keyring), one
// item. Every call blocks, so the proxy manager makes them one at a time on
// a serial queue, off the main loop; they may run on any thread.
class ProxyPasswordStore {
public:
  virtual ~ProxyPasswordStore() = default;

  // The stored password; absent when there is none or it cannot be read.
  virtual std::optional<std::string> read() = 0;
  // Stores `password`, replacing the item; false when the store refused it.
  virtual bool write(const std::string& password) = 0;
  // Removes the item; true also when there was none.
  virtual bool remove() = 0;
};
