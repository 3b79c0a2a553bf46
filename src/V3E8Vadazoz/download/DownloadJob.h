#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "V3E8Vadazoz/download/DownloadError.h"
#include "V3E8Vadazoz/download/DownloadOutputFile.h"
#include "V3E8Vadazoz/download/M3U8PlaylistReader.h"
#include "V3E8Vadazoz/download/M3U8DownloadJobState.h"
#include "V3E8Vadazoz/download/MediaPlaylist.h"
#include "platform/HttpClient.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"

// The work of one download, from the stream address to the written file:
// reads the playlist (and the best variant of a master), creates the output
// file, appends the init segment and every new segment in order, and for a
// live stream waits, reads the playlist again and goes on until it ends.
// One request at a time. The job's state lives on the main thread; the disk
// and the reading of playlists are worked on the scheduler's background
// threads, and a segment streams from the network to the file a piece at a
// time, so neither memory nor the main loop grows with what a server sends.
// Stopping is noticed before and during each request and during the wait.
class DownloadJob : public std::enable_shared_from_this<DownloadJob> {
public:
  // The fixed browser identity every request of a download sends.
  static constexpr const char* userAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Safari/605.1.15";
  static constexpr std::chrono::seconds requestTimeout{60};
  // Far above any real playlist or segment; past them a server is feeding
  // the download without end.
  static constexpr std::size_t maximumPlaylistSize = std::size_t{64} * 1024 * 1024;
  static constexpr std::size_t maximumSegmentSize = std::size_t{1} << 30;

  struct Services {
    HttpClient& httpClient;
    Scheduler& scheduler;
  };
  struct Setup {
    Url url;
    std::optional<std::string> suggestedName;
    // Asked when the output file is chosen, so a folder chosen meanwhile counts.
    std::function<std::filesystem::path()> saveFolder;
    // Each state before the end.
    std::function<void(const M3U8DownloadJobState&)> publish;
    // The end state, and the user's sentence when the job failed. Called
    // once; the job may be destroyed inside it.
    std::function<void(const M3U8DownloadJobState&, std::optional<std::string>)> finish;
  };

  DownloadJob(Services services, Setup setup);
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  // Starts on a later main-loop turn.
  void begin();
  // Ends the job as stopped on a later turn, unless it is past its last
  // segment and only closing the file.
  void cancel();

private:
  using Bytes = HttpClient::Bytes;

  using Reading = M3U8PlaylistReader::Reading;

  void fetchPlaylist(const Url& url, M3U8PlaylistReader::Expectation expectation, std::function<void(Reading)> then);
  void fetchIntoFile(const Url& url, std::function<void()> then);
  void failRequest(const HttpClient::Error& error, const char* tooLargeText);
  void resolveMediaPlaylist(Reading reading);
  void startWriting(MediaPlaylist playlist);
  void runPass();
  void writeNextSegment(std::size_t index);
  bool isWritten(std::size_t index) const;
  void publishProgress();
  void endPass();
  void refresh();
  void succeed();
  void fail(const std::string& message);
  void fail(DownloadError error) { fail(userText(error)); }
  void end(M3U8DownloadJobState state, std::optional<std::string> errorText);
  void releaseInBackground(std::optional<MediaPlaylist> playlist);
  std::optional<double> elapsedSeconds() const;

  HttpClient& httpClient_;
  Scheduler& scheduler_;
  Setup setup_;
  Scheduler::TimePoint startTime_;
  HttpClient::Task request_;
  Scheduler::Job wait_;
  bool cancelled_ = false;
  bool creating_ = false;
  bool closing_ = false;
  bool ended_ = false;

  // The working state of the writing loop.
  std::optional<MediaPlaylist> current_;
  std::optional<DownloadOutputFile> output_;
  std::optional<std::filesystem::path> destination_;
  std::unordered_set<std::string> writtenAddresses_;
  // Of the last segment written from a playlist that numbers its segments.
  std::optional<std::uint64_t> lastWrittenSequence_;
  long long count_ = 0;
  bool initSegmentWritten_ = false;
  bool beganLive_ = false;
  // Lets posted work, the live wait and the file's close see whether the
  // job still exists. Last, so it ends first.
  Lifetime lifetime_;
};
