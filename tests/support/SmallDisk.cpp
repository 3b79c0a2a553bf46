/*
 * Creates a folder and mounts a size-limited tmpfs on it, keeping the reason in failure_ when
 * either step fails.
 */
#include "support/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

SmallDisk::SmallDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
  std::error_code error;
  // An existing folder also yields false here, so nothing gets mounted over it.
  if (!std::filesystem::create_directory(folder_, error)) {
    failure_ = "could not create " + folder_.string() + ": " + error.message();
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("velmora-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
    failure_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    return;
  }
  // Set last, so the destructor unmounts only what this object mounted.
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}
