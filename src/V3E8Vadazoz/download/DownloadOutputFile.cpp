#include "V3E8Vadazoz/download/DownloadOutputFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "V3E8Vadazoz/download/DownloadFileName.h"
#include "platform/ErrorText.h"
#include "platform/SerialQueue.h"

namespace {

// Enough for any folder a person fills by hand; past it something else is
// creating names as fast as we look.
constexpr int maximumAttempts = 10000;

// The open file, shared by the operations that run on workers. They run one
// at a time, so it needs no lock; the last owner closes it when no operation
// did (only when the process ends with work still queued).
struct Descriptor {
  explicit Descriptor(int value) : value(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
  int value;
};

// The operations below run on a worker thread and return an errno value, or 0.

int writeAll(int descriptor, const DownloadOutputFile::Bytes& bytes) {
  if (descriptor < 0) return EBADF;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return EIO;
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

int flushAndClose(int& descriptor) {
  if (descriptor < 0) return EBADF;
  int error = 0;
  if (::fdatasync(descriptor) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  // A failed close may be a delayed write error; it is not retried.
  if (::close(std::exchange(descriptor, -1)) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// Cuts off the part of a segment that a stop or a failure interrupted; a file
// left with nothing in it goes altogether. No one hears of an error: the
// download has already ended.
int cutBackAndClose(int& descriptor, const std::filesystem::path& path, std::uint64_t keptSize) {
  if (descriptor < 0) return 0;
  const int error = ::ftruncate(descriptor, static_cast<off_t>(keptSize)) == 0 ? 0 : errno;
  // Only while the name still leads to this very file: the user may have
  // moved it and put another one in its place.
  struct stat opened {};
  struct stat named {};
  if (keptSize == 0 && ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && named.st_size == 0) {
    ::unlink(path.c_str());
  }
  ::close(std::exchange(descriptor, -1));
  return error;
}

}  // namespace

std::string fileErrorSentence(int error) { return englishErrnoSentence(error); }

// One file's operations, in order on a worker: the order of the calls is the
// order on the disk. Each operation holds the descriptor, so the file stays
// open until the last queued one has run, even once the handle is gone.
struct DownloadOutputFile::Writer : std::enable_shared_from_this<Writer> {
  // Runs on a worker, the only code touching the descriptor while it runs.
  using Work = std::function<int(int& descriptor)>;
  struct Operation {
    Work work;
    Completion completion;
  };

  Writer(Scheduler& scheduler, int descriptor)
      : operations(scheduler), descriptor(std::make_shared<Descriptor>(descriptor)) {}

  void submit(Operation operation) {
    auto error = std::make_shared<int>(0);
    operations.submit(
        [descriptor = descriptor, work = std::move(operation.work), error] { *error = work(descriptor->value); },
        [writer = weak_from_this(), completion = std::move(operation.completion), error] {
          // The completion may append, finish or drop the handle; each of
          // those only queues, and runs after this. A writer that is gone
          // has no one to report to.
          const auto alive = writer.lock();
          if (alive && alive->reporting && completion)
            completion(*error ? std::optional<std::string>(fileErrorSentence(*error)) : std::nullopt);
        });
  }

  SerialQueue operations;
  const std::shared_ptr<Descriptor> descriptor;
  // False once the handle is gone: completions no longer run.
  bool reporting = true;
};

DownloadOutputFile::Creation DownloadOutputFile::create(Scheduler& scheduler, const std::filesystem::path& folder,
                                                        const std::optional<std::string>& name,
                                                        std::string_view fileExtension) {
  for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
    auto candidate = DownloadFileName::uniqueDestination(folder, name, fileExtension);
    if (!candidate) return FolderMissing::folderMissing;
    const int descriptor =
        ::open(candidate->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) return DownloadOutputFile(scheduler, std::move(*candidate), descriptor);
    if (errno == EINTR || errno == EEXIST) continue;
    return fileErrorSentence(errno);
  }
  return fileErrorSentence(EEXIST);
}

DownloadOutputFile::DownloadOutputFile(Scheduler& scheduler, std::filesystem::path path, int descriptor)
    : path_(std::move(path)), writer_(std::make_shared<Writer>(scheduler, descriptor)) {}

DownloadOutputFile& DownloadOutputFile::operator=(DownloadOutputFile&& other) noexcept {
  if (this != &other) {
    abandon();
    path_ = std::move(other.path_);
    writer_ = std::move(other.writer_);
    appendedSize_ = other.appendedSize_;
    keptSize_ = other.keptSize_;
  }
  return *this;
}

DownloadOutputFile::~DownloadOutputFile() { abandon(); }

void DownloadOutputFile::abandon() {
  if (!writer_) return;
  writer_->reporting = false;
  // After finish() the descriptor is closed already and this does nothing.
  writer_->submit({[path = path_, kept = keptSize_](int& descriptor) { return cutBackAndClose(descriptor, path, kept); },
                   nullptr});
  writer_.reset();
}

void DownloadOutputFile::append(Bytes bytes, Completion completion) {
  appendedSize_ += bytes.size();
  writer_->submit(
      {[bytes = std::move(bytes)](int& descriptor) { return writeAll(descriptor, bytes); }, std::move(completion)});
}

void DownloadOutputFile::finish(Completion completion) {
  keptSize_ = appendedSize_;
  writer_->submit({[](int& descriptor) { return flushAndClose(descriptor); }, std::move(completion)});
}
