/*
 * Replaces the file at a path with a new one and gives FFmpeg an I/O context that writes to it.
 * FFmpeg fills the context's buffer, and full buffers and flushes arrive at writePacket(), which
 * puts them on the descriptor. The first write error is kept, blocks later writes and is reported
 * by close().
 */
#include "recording/ExclusiveOutputFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "recording/FfmpegOwners.h"

namespace {

constexpr int bufferSize = 256 * 1024;

}  // namespace

std::variant<std::unique_ptr<ExclusiveOutputFile>, std::string> ExclusiveOutputFile::create(
    const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    // Saved first because lstat() may overwrite errno.
    const int removalError = errno;
    // A read-only or missing folder refuses the removal even where nothing
    // is there to remove; then it is the creation that fails, and says so.
    struct stat status {};
    // lstat() does not follow links, so a dangling link still counts as an existing file.
    if (::lstat(path.c_str(), &status) == 0) {
      return "The existing file could not be removed: " + systemErrorText(removalError) + ".";
    }
  }
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) return "The recording file could not be created: " + systemErrorText(errno) + ".";
  // Made before the I/O context, which needs its address for the callbacks. From here on the
  // object owns the descriptor.
  auto file = std::make_unique<ExclusiveOutputFile>(Key{}, path, descriptor);
  auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
  if (buffer) {
    file->io_ = avio_alloc_context(buffer, bufferSize, 1, file.get(), nullptr, &ExclusiveOutputFile::writePacket,
                                   &ExclusiveOutputFile::seek);
  }
  if (!file->io_) {
    // Without a context nothing else owns the buffer; av_free() accepts null if that allocation
    // was the one that failed.
    av_free(buffer);
    file->remove();
    return std::string("The recording file could not be created: out of memory.");
  }
  return file;
}

ExclusiveOutputFile::ExclusiveOutputFile(Key, std::filesystem::path path, int descriptor)
    : path_(std::move(path)), descriptor_(descriptor) {}

ExclusiveOutputFile::~ExclusiveOutputFile() { close(); }

std::optional<std::string> ExclusiveOutputFile::close() {
  if (io_) {
    // Must come before the descriptor is closed, as the flush still writes through it.
    avio_flush(io_);
    if (io_->error < 0 && firstError_ == 0) firstError_ = io_->error;
    // Freed through the context, since FFmpeg may have replaced the buffer passed in at creation;
    // avio_context_free() does not free it.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (descriptor_ >= 0) {
    if (::close(descriptor_) != 0 && firstError_ == 0) firstError_ = AVERROR(errno);
    // Makes a repeated close() skip both steps and return the same stored result.
    descriptor_ = -1;
  }
  if (firstError_ == 0) return std::nullopt;
  return "The recording file could not be written: " + ffmpegErrorText(firstError_) + ".";
}

void ExclusiveOutputFile::remove() {
  close();
  ::unlink(path_.c_str());
}

int ExclusiveOutputFile::writePacket(void* opaque, std::uint8_t* data, int size) {
  auto& file = *static_cast<ExclusiveOutputFile*>(opaque);
  // Nothing follows a failed write: bytes written after a gap, once space
  // is free again, would break the part of the file that plays.
  if (file.firstError_ != 0) return file.firstError_;
  int written = 0;
  // write() may take less than asked: if 100,000 of 262,144 bytes go out, the next round offers
  // the remaining 162,144.
  while (written < size) {
    const ssize_t result = ::write(file.descriptor_, data + written, static_cast<std::size_t>(size - written));
    if (result < 0) {
      if (errno == EINTR) continue;
      const int error = AVERROR(errno);
      if (file.firstError_ == 0) file.firstError_ = error;
      return error;
    }
    written += static_cast<int>(result);
  }
  return size;
}

std::int64_t ExclusiveOutputFile::seek(void* opaque, std::int64_t offset, int whence) {
  auto& file = *static_cast<ExclusiveOutputFile*>(opaque);
  // A query for the file's size, which must leave the write position alone.
  if (whence & AVSEEK_SIZE) {
    struct stat status {};
    if (::fstat(file.descriptor_, &status) != 0) return AVERROR(errno);
    return status.st_size;
  }
  // AVSEEK_FORCE is FFmpeg's own flag, so it is masked out before lseek() sees the value.
  const off_t position = ::lseek(file.descriptor_, offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : position;
}
