#include "platform/AtomicFileWriter.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ErrorText.h"
#include "platform/Uuid.h"

namespace AtomicFileWriter {

namespace {

// By default a short name of its own, so that a target name near the longest
// a folder allows still leaves room for it.
std::filesystem::path temporaryName(const std::filesystem::path& folder, const Options& options) {
  const std::string random = Uuid::random().string();
  if (options.temporaryPrefix) {
    // Six letters and digits, skipping the UUID's hyphen.
    return folder / (*options.temporaryPrefix + random.substr(0, 6));
  }
  return folder / (".velmora-" + random.substr(0, 13) + ".tmp");
}

bool writeAll(int descriptor, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(descriptor, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Gives the new file at `descriptor` the permissions of the file it replaces,
// fills it and flushes it to the disk. Returns 0 or the errno.
int fill(int descriptor, const std::filesystem::path& file, std::string_view contents, const Options& options) {
  if (options.permissions) {
    if (::fchmod(descriptor, *options.permissions) != 0) return errno;
  } else {
    // A file the user kept private stays private once replaced.
    struct stat existing {};
    if (::lstat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(descriptor, existing.st_mode & 07777) != 0) {
      return errno;
    }
  }
  if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0) return errno;
  return 0;
}

// Closes the complete new file `temporary` and moves it onto `file`, or
// removes it when either fails. Returns 0 or the errno.
int closeAndMoveIntoPlace(int descriptor, int failure, const std::filesystem::path& temporary,
                          const std::filesystem::path& file) {
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
  if (failure != 0) ::unlink(temporary.c_str());
  return failure;
}

bool meansNoUnnamedFiles(int error) {
  // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
  return error == EISDIR || error == EOPNOTSUPP || error == EINVAL;
}

// Gives the unnamed file at `descriptor` the name `name`. The link through
// /proc needs no privilege; the empty-path form serves where /proc is missing.
int linkUnnamedFile(int descriptor, const std::filesystem::path& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  if (::linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Nothing when the file system has no unnamed files (nothing was made then),
// else 0 or the errno of the failure.
std::optional<int> replaceThroughUnnamedFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                                             std::string_view contents, const Options& options) {
  // Mode 0666 lets the umask decide, as for any new file the user saves.
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (meansNoUnnamedFiles(errno)) return std::nullopt;
    return errno;
  }
  int failure = fill(descriptor, file, contents, options);
  if (failure != 0) {
    ::close(descriptor);
    return failure;
  }
  std::filesystem::path temporary;
  failure = EEXIST;
  for (int attempt = 0; attempt < 8 && failure == EEXIST; ++attempt) {
    temporary = temporaryName(folder, options);
    failure = linkUnnamedFile(descriptor, temporary);
  }
  if (failure != 0) {
    ::close(descriptor);
    // Neither link works here (no /proc, no privilege): a named file will.
    if (failure == ENOENT || failure == EPERM || failure == EOPNOTSUPP) return std::nullopt;
    return failure;
  }
  return closeAndMoveIntoPlace(descriptor, 0, temporary, file);
}

int replaceThroughNamedFile(const std::filesystem::path& folder, const std::filesystem::path& file,
                            std::string_view contents, const Options& options) {
  std::filesystem::path temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
    temporary = temporaryName(folder, options);
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return EEXIST;
  return closeAndMoveIntoPlace(descriptor, fill(descriptor, file, contents, options), temporary, file);
}

}  // namespace

std::optional<std::string> replaceContents(const std::filesystem::path& file, std::string_view contents,
                                           const Options& options) {
  if (file.filename().empty()) return englishErrnoSentence(EISDIR);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");

  std::optional<int> failure;
  if (options.newFile == NewFile::unnamedWhereSupported)
    failure = replaceThroughUnnamedFile(folder, file, contents, options);
  if (!failure) failure = replaceThroughNamedFile(folder, file, contents, options);
  if (*failure != 0) return englishErrnoSentence(*failure);

  // The new name is only durable once the folder's entry is. The file is in
  // place either way, so a folder that cannot be synced is no failure.
  const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor >= 0) {
    ::fsync(folderDescriptor);
    ::close(folderDescriptor);
  }
  return std::nullopt;
}

}  // namespace AtomicFileWriter
