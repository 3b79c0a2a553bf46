#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "playback/PlaylistEntry.h"

// Writes saved links to an M3U file off the main loop and says how it went.
// Main thread only; the text is built and written on a worker thread.
class LocalM3UExporter {
public:
  static constexpr const char* failureAlertTitle = "Could Not Export M3U Playlist";
  static constexpr std::uint64_t toastDurationNanoseconds = 2'800'000'000;

  // Exactly one of the two is set.
  struct Result {
    // On success: the toast to show, "Exported: " and the file's name.
    std::optional<std::string> toastMessage;
    // On failure: the alert's informative text, under failureAlertTitle. The
    // file that was there before is untouched.
    std::optional<std::string> failureDescription;
  };
  using Completion = std::function<void(Result)>;

  explicit LocalM3UExporter(Scheduler& scheduler = Scheduler::main()) : scheduler_(scheduler) {}
  LocalM3UExporter(const LocalM3UExporter&) = delete;
  LocalM3UExporter& operator=(const LocalM3UExporter&) = delete;

  // Replaces `file` atomically with the playlist of `entries`, in their
  // order. `completion` runs on the main loop, and never once the exporter
  // is gone (the file may still be written then).
  void exportEntries(std::vector<PlaylistEntry> entries, std::filesystem::path file, Completion completion);

private:
  Scheduler& scheduler_;
  Lifetime lifetime_;
};
