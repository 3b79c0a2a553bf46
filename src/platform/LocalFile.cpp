#include "platform/LocalFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFile {
namespace {

std::string sentenceForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "The file does not exist.";
    case EACCES:
    case EPERM:
      return "You do not have permission to read the file.";
    case EISDIR:
      return "The chosen item is a folder, not a file.";
    case ENOMEM:
    case EFBIG:
      return "The file is too large to read.";
    default:
      return "The file could not be read.";
  }
}

}  // namespace

std::optional<std::string> readAll(const std::filesystem::path& file, std::vector<std::uint8_t>& contents) {
  contents.clear();
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return sentenceForErrno(errno);
  struct stat status {};
  if (::fstat(descriptor, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      ::close(descriptor);
      return sentenceForErrno(EISDIR);
    }
    if (status.st_size > 0) contents.reserve(static_cast<std::size_t>(status.st_size));
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      ::close(descriptor);
      contents.clear();
      return sentenceForErrno(error);
    }
    if (count == 0) break;
    contents.insert(contents.end(), buffer, buffer + count);
  }
  ::close(descriptor);
  return std::nullopt;
}

}  // namespace LocalFile
