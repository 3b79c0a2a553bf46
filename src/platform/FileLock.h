#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

// An exclusive advisory lock (flock) on a lock file, held for as long as the
// object lives and released when it is destroyed. Processes, and objects
// within one process, that lock the same file exclude each other: each
// acquisition opens the file anew, and flock locks belong to the open file.
//
// The lock file is created with mode 0600 when missing. A symbolic link or
// anything but a regular file at its path is never locked, so no one can make
// the lock create or open a file elsewhere. The file itself stays: removing a
// lock file while someone waits on it would let two holders in at once.
//
// Blocking: acquire() waits at most `patience`, polling, so a stopped or stuck
// holder delays the caller but never freezes it. Safe on any thread.
class FileLock {
public:
  // Absent when the lock file cannot be opened or someone else still holds
  // the lock once `patience` has passed. A zero `patience` tries once.
  static std::optional<FileLock> acquire(const std::filesystem::path& file, std::chrono::milliseconds patience);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

private:
  explicit FileLock(int descriptor) : descriptor_(descriptor) {}

  // The open lock file; closing it releases the lock. -1 once moved from.
  int descriptor_;
};
