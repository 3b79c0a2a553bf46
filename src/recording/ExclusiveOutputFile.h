#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

struct AVIOContext;

// A new file written through FFmpeg's I/O layer, in place of whatever file
// was at the path. It is created with O_CREAT | O_EXCL | O_NOFOLLOW, so it
// never truncates or follows a link to something that appeared at the path
// after the old file was removed. Used by one thread at a time.
class ExclusiveOutputFile {
  // Only the class's own factory can make the key, so only it constructs one
  // (std::make_unique needs a public constructor).
  struct Key {
    explicit Key() = default;
  };

public:
  // Removes the file at the path, if any, and creates the new one; or an
  // English sentence naming the step that failed, the removal or the creation.
  static std::variant<std::unique_ptr<ExclusiveOutputFile>, std::string> create(const std::filesystem::path& path);

  // For the factory only (see Key).
  ExclusiveOutputFile(Key, std::filesystem::path path, int descriptor);
  ExclusiveOutputFile(const ExclusiveOutputFile&) = delete;
  ExclusiveOutputFile& operator=(const ExclusiveOutputFile&) = delete;
  // Closes the file if close() was not called; the file stays.
  ~ExclusiveOutputFile();

  // For AVFormatContext::pb; owned here.
  AVIOContext* io() const { return io_; }
  // Flushes and closes; the sentence of the first write or close error.
  std::optional<std::string> close();
  // Closes and deletes the file.
  void remove();

private:
  // FFmpeg 5.1 passes the data as non-const.
  static int writePacket(void* opaque, std::uint8_t* data, int size);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

  std::filesystem::path path_;
  int descriptor_ = -1;
  AVIOContext* io_ = nullptr;
  int firstError_ = 0;
};
