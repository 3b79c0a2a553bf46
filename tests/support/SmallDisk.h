#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// A tmpfs of a few bytes mounted on a new folder, for tests of what happens
// when the disk is full. Mounting needs the privilege to (root, or
// CAP_SYS_ADMIN); without it isMounted() is false and failure() says why, so
// the test can skip. Unmounted when destroyed, lazily, so that a file still
// open does not keep it mounted.
class SmallDisk {
public:
  // Mounts on `folder`, which must not exist yet.
  SmallDisk(std::filesystem::path folder, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool isMounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }
  const std::filesystem::path& path() const { return folder_; }

private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string failure_;
};
