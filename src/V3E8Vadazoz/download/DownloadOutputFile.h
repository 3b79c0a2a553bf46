#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Scheduler.h"

// The one file a download writes: created new (never truncating, replacing
// or following a link to something that exists) and appended to. The handle
// lives on the main thread, but the disk is only ever touched on worker
// threads: appends, the flush and the close run one after another, in the
// order they were asked for, through a SerialQueue, so the main loop never
// waits on the disk and the bytes land in order.
class DownloadOutputFile {
public:
  using Bytes = std::vector<std::uint8_t>;
  // Runs on the main loop with the user's sentence for a failed operation,
  // or nothing. Never runs once the handle is destroyed.
  using Completion = std::function<void(std::optional<std::string>)>;
  enum class FolderMissing { folderMissing };
  // The file, the missing folder, or the user's sentence for a file error.
  using Creation = std::variant<DownloadOutputFile, FolderMissing, std::string>;

  // Creates the first free "base.ext" / "base N.ext" in `folder`; a name that
  // is taken between the look and the creation moves on to the next number.
  // It waits on the disk, so call it off the main loop (any thread). The
  // file's later work runs on `scheduler`, which must outlive it.
  static Creation create(Scheduler& scheduler, const std::filesystem::path& folder,
                         const std::optional<std::string>& name, std::string_view fileExtension);

  DownloadOutputFile(DownloadOutputFile&& other) noexcept = default;
  DownloadOutputFile& operator=(DownloadOutputFile&& other) noexcept;
  DownloadOutputFile(const DownloadOutputFile&) = delete;
  DownloadOutputFile& operator=(const DownloadOutputFile&) = delete;
  // A file not yet finished is cut back to its last kept size and closed
  // after its pending appends, on a worker; one that kept nothing is removed.
  // Errors are ignored.
  ~DownloadOutputFile();

  const std::filesystem::path& path() const { return path_; }

  // Appends all of `bytes` after everything asked for before; `bytes` is
  // held until it is written, so a caller that waits for `completion` before
  // the next append keeps one piece in memory.
  void append(Bytes bytes, Completion completion);
  // Keeps everything appended so far, even when the file is dropped before
  // it is finished: a download calls it after each whole segment, so a stop
  // or failure in the middle of one leaves only whole segments.
  void keepAppended() { keptSize_ = appendedSize_; }
  // Whether dropping the file now removes it: nothing of it was kept.
  bool keepsNothing() const { return keptSize_ == 0; }

  // Flushes the data to the disk and closes the file once the pending
  // appends are done (a long download's write-back may take a while), then
  // calls `completion`. The file is closed whatever `completion` does.
  void finish(Completion completion);

private:
  struct Writer;

  DownloadOutputFile(Scheduler& scheduler, std::filesystem::path path, int descriptor);
  void abandon();

  std::filesystem::path path_;
  std::shared_ptr<Writer> writer_;
  std::uint64_t appendedSize_ = 0;
  std::uint64_t keptSize_ = 0;
};

// The user's sentence for a failed file operation's errno.
std::string fileErrorSentence(int error);
