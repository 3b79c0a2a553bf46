#include "platform/LocalFile.h"

#include <cerrno>
#include <string>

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

// Closes the descriptor it holds.
class Descriptor {
public:
  // Takes the result of open() as it is: a negative one is held but never closed.
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

private:
  int descriptor_;
};

constexpr const char* notRegularSentence = "The chosen item is not a regular file.";

// A limit of 5242880 reads as "5 MB", one of 1500000 as "1500000 bytes". Callers rule out 0, which
// means no limit.
std::string tooLargeSentence(std::size_t maximumSize) {
  constexpr std::size_t megabyte = 1024 * 1024;
  if (maximumSize % megabyte == 0) return "The file is larger than " + std::to_string(maximumSize / megabyte) + " MB.";
  return "The file is larger than " + std::to_string(maximumSize) + " bytes.";
}

}  // namespace

std::optional<std::string> readAll(const std::filesystem::path& file, std::vector<std::uint8_t>& contents,
                                   std::size_t maximumSize) {
  contents.clear();
  // Looked at before it is opened: opening a device or a FIFO may act on it
  // (a terminal, a tape, a writer waiting at the other end).
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return sentenceForErrno(errno);
  if (S_ISDIR(status.st_mode)) return sentenceForErrno(EISDIR);
  // Devices and pipes have no end to read to (a link to /dev/zero never stops).
  if (!S_ISREG(status.st_mode)) return notRegularSentence;
  // Without blocking and without taking a terminal as ours, should another
  // kind of file have taken the name since; the open file is checked again.
  const Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (descriptor.get() < 0) return sentenceForErrno(errno);
  if (::fstat(descriptor.get(), &status) != 0) return sentenceForErrno(errno);
  if (!S_ISREG(status.st_mode)) return notRegularSentence;
  if (maximumSize > 0 && static_cast<std::uintmax_t>(status.st_size) > maximumSize) {
    return tooLargeSentence(maximumSize);
  }
  if (status.st_size > 0) contents.reserve(static_cast<std::size_t>(status.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      contents.clear();
      return sentenceForErrno(error);
    }
    if (count == 0) break;
    // The file may have grown since it was measured.
    if (maximumSize > 0 && static_cast<std::size_t>(count) > maximumSize - contents.size()) {
      contents.clear();
      return tooLargeSentence(maximumSize);
    }
    contents.insert(contents.end(), buffer, buffer + count);
  }
  return std::nullopt;
}

bool isPipeSocketOrDevice(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

}  // namespace LocalFile
