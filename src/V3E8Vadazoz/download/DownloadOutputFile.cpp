#include "V3E8Vadazoz/download/DownloadOutputFile.h"

#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include "V3E8Vadazoz/download/DownloadFileName.h"
#include "platform/ErrorText.h"
#include "platform/GLibPtr.h"

namespace {

// Enough for any folder a person fills by hand; past it something else is
// creating names as fast as we look.
constexpr int maximumAttempts = 10000;

}  // namespace

std::string fileErrorSentence(int error) {
  GErrorOwner gerror;
  g_set_error_literal(gerror.out(), G_FILE_ERROR, g_file_error_from_errno(error), "");
  return englishErrorSentence(gerror.get());
}

DownloadOutputFile::Creation DownloadOutputFile::create(const std::filesystem::path& folder,
                                                        const std::optional<std::string>& name,
                                                        std::string_view fileExtension) {
  for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
    auto candidate = DownloadFileName::uniqueDestination(folder, name, fileExtension);
    if (!candidate) return FolderMissing::folderMissing;
    const int descriptor =
        ::open(candidate->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) return DownloadOutputFile(std::move(*candidate), descriptor);
    if (errno == EINTR || errno == EEXIST) continue;
    return fileErrorSentence(errno);
  }
  return fileErrorSentence(EEXIST);
}

DownloadOutputFile::DownloadOutputFile(DownloadOutputFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

DownloadOutputFile& DownloadOutputFile::operator=(DownloadOutputFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

DownloadOutputFile::~DownloadOutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> DownloadOutputFile::append(const std::vector<std::uint8_t>& bytes) {
  if (descriptor_ < 0) return fileErrorSentence(EBADF);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fileErrorSentence(errno);
    if (count == 0) return fileErrorSentence(EIO);
    written += static_cast<std::size_t>(count);
  }
  return std::nullopt;
}

void DownloadOutputFile::finish(Scheduler& scheduler, std::function<void(std::optional<std::string>)> completion) {
  const int descriptor = std::exchange(descriptor_, -1);
  scheduler.runInBackground(
      // Worker thread: flushes and closes one descriptor it alone owns.
      [descriptor] {
        int error = 0;
        if (descriptor < 0) return EBADF;
        if (::fdatasync(descriptor) != 0 && errno != EINVAL && errno != EROFS) error = errno;
        // A failed close may be a delayed write error; it is not retried.
        if (::close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
        return error;
      },
      [completion = std::move(completion)](int error) {
        completion(error ? std::optional<std::string>(fileErrorSentence(error)) : std::nullopt);
      });
}
