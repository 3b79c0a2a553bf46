#include "window/AtomicFileWriter.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ErrorText.h"
#include "platform/Uuid.h"

namespace AtomicFileWriter {

namespace {

// A short name of its own, so that a target name near the longest a folder
// allows still leaves room for it.
std::filesystem::path temporaryName(const std::filesystem::path& folder) {
  return folder / (".velmora-" + Uuid::random().string().substr(0, 13) + ".tmp");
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

}  // namespace

std::optional<std::string> replaceContents(const std::filesystem::path& file, std::string_view contents) {
  if (file.filename().empty()) return englishErrnoSentence(EISDIR);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");

  std::filesystem::path temporary;
  int descriptor = -1;
  // Mode 0666 lets the umask decide, as for any new file the user saves.
  for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
    temporary = temporaryName(folder);
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return englishErrnoSentence(errno);
  }
  if (descriptor < 0) return englishErrnoSentence(EEXIST);

  int failure = 0;
  // A file the user kept private stays private once replaced.
  struct stat existing {};
  if (::lstat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::fchmod(descriptor, existing.st_mode & 07777) != 0) {
    failure = errno;
  }
  if (failure == 0 && (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0)) failure = errno;
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return englishErrnoSentence(failure);
  }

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
