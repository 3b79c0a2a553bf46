/*
 * Binds a stream socket to a filesystem path and keeps its descriptor until destruction; setup
 * problems become non-fatal GoogleTest failures.
 */
#include "support/UnixSocketFile.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

UnixSocketFile::UnixSocketFile(const std::filesystem::path& path)
    : descriptor_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& name = path.native();
  // The name must leave room for the terminating zero: with a 108-byte sun_path, 107 bytes is the
  // longest accepted.
  if (descriptor_ < 0 || name.size() >= sizeof address.sun_path) {
    ADD_FAILURE() << "no socket at " << path;
    return;
  }
  name.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "no socket at " << path;
  }
}

UnixSocketFile::~UnixSocketFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}
