#pragma once

#include <filesystem>

// A Unix socket bound at `path`, listening for nothing, closed when the object
// goes (the name stays, as a socket file does): something that is no file to
// read, for tests of code that must refuse it.
class UnixSocketFile {
public:
  explicit UnixSocketFile(const std::filesystem::path& path);
  ~UnixSocketFile();
  UnixSocketFile(const UnixSocketFile&) = delete;
  UnixSocketFile& operator=(const UnixSocketFile&) = delete;

private:
  int descriptor_ = -1;
};
