#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "V3E8Vadazoz/download/DownloadError.h"
#include "V3E8Vadazoz/download/DownloadOutputFile.h"
#include "V3E8Vadazoz/download/M3U8DownloadJobState.h"
#include "V3E8Vadazoz/download/MediaPlaylist.h"
#include "platform/HttpClient.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"

// The work of one download, from the stream address to the written file:
// reads the playlist (and the best variant of a master), creates the output
// file, appends the init segment and every new segment in order, and for a
// live stream waits, reads the playlist again and goes on until it ends.
// One request at a time; everything runs on the main thread between
// requests. Stopping is noticed before and during each request and during
// the wait.
class DownloadJob : public std::enable_shared_from_this<DownloadJob> {
public:
  // The fixed browser identity every request of a download sends.
  static constexpr const char* userAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Safari/605.1.15";
  static constexpr std::chrono::seconds requestTimeout{60};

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

  void fetchData(const Url& url, std::function<void(Bytes)> then);
  void fetchText(const Url& url, std::function<void(std::string)> then);
  void resolveMediaPlaylist(const std::string& text);
  void startWriting(MediaPlaylist playlist);
  void runPass();
  void writeNextSegment(std::size_t index);
  void publishProgress();
  void endPass();
  void refresh();
  void succeed();
  void fail(const std::string& message);
  void fail(DownloadError error) { fail(userText(error)); }
  void end(M3U8DownloadJobState state, std::optional<std::string> errorText);
  std::optional<double> elapsedSeconds() const;

  HttpClient& httpClient_;
  Scheduler& scheduler_;
  Setup setup_;
  Scheduler::TimePoint startTime_;
  HttpClient::Task request_;
  Scheduler::Job wait_;
  bool cancelled_ = false;
  bool closing_ = false;
  bool ended_ = false;

  // The working state of the writing loop.
  std::optional<MediaPlaylist> current_;
  std::optional<DownloadOutputFile> output_;
  std::optional<std::filesystem::path> destination_;
  std::unordered_set<std::string> writtenAddresses_;
  long long count_ = 0;
  bool initSegmentWritten_ = false;
  bool beganLive_ = false;
  // Lets posted work, the live wait and the file's close see whether the
  // job still exists. Last, so it ends first.
  Lifetime lifetime_;
};
