#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Scheduler.h"

// The one file a download writes: created new (never truncating, replacing
// or following a link to something that exists) and appended to. Closing it
// on the way out ignores errors; finish() reports them. Main thread only.
class DownloadOutputFile {
public:
  enum class FolderMissing { folderMissing };
  // The file, the missing folder, or the user's sentence for a file error.
  using Creation = std::variant<DownloadOutputFile, FolderMissing, std::string>;

  // Creates the first free "base.ext" / "base N.ext" in `folder`; a name that
  // is taken between the look and the creation moves on to the next number.
  static Creation create(const std::filesystem::path& folder, const std::optional<std::string>& name,
                         std::string_view fileExtension);

  DownloadOutputFile(DownloadOutputFile&& other) noexcept;
  DownloadOutputFile& operator=(DownloadOutputFile&& other) noexcept;
  DownloadOutputFile(const DownloadOutputFile&) = delete;
  DownloadOutputFile& operator=(const DownloadOutputFile&) = delete;
  ~DownloadOutputFile();

  const std::filesystem::path& path() const { return path_; }

  // Appends all of `bytes`; the user's sentence when that fails.
  std::optional<std::string> append(const std::vector<std::uint8_t>& bytes);

  // Flushes the data to the disk and closes the file through
  // scheduler.runInBackground (a long download's write-back may take a
  // while), then calls `completion` on the main loop with the sentence for a
  // failed flush or close, or nothing. The file is closed whatever
  // `completion` does.
  void finish(Scheduler& scheduler, std::function<void(std::optional<std::string>)> completion);

private:
  DownloadOutputFile(std::filesystem::path path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

  std::filesystem::path path_;
  int descriptor_ = -1;
};

// The user's sentence for a failed file operation's errno.
std::string fileErrorSentence(int error);
