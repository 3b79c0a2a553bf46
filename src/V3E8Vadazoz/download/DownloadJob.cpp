#include "V3E8Vadazoz/download/DownloadJob.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "V3E8Vadazoz/download/M3U8PlaylistReader.h"
#include "platform/Text.h"

namespace {

constexpr const char* stoppedText = "Stopped";
constexpr const char* stoppedWithFileText = "Stopped \u00B7 file saved";
constexpr const char* failedText = "Download failed";
constexpr const char* startingText = "Starting\u2026";
constexpr const char* playlistTooLargeText = "The playlist is larger than 64 MB.";
constexpr const char* segmentTooLargeText = "A video segment is larger than 1 GB, too large to download.";
// Skipping this many written segments is brief work for the main loop.
constexpr std::size_t skipSlice = 4096;

}  // namespace

DownloadJob::DownloadJob(Services services, Setup setup)
    : httpClient_(services.httpClient),
      scheduler_(services.scheduler),
      setup_(std::move(setup)),
      startTime_(scheduler_.now()) {}

void DownloadJob::begin() {
  scheduler_.post([this, token = lifetime_.token()] {
    if (!token || ended_) return;
    fetchPlaylist(setup_.url, M3U8PlaylistReader::Expectation::masterOrMedia,
                  [this](Reading reading) { resolveMediaPlaylist(std::move(reading)); });
  });
}

void DownloadJob::cancel() {
  if (ended_ || cancelled_) return;
  cancelled_ = true;
  // Past the last segment only the close is left; it finishes as it would.
  // While the file is being created, the creation notices the stop itself,
  // so the file it made is reported.
  if (closing_ || creating_) return;
  request_.cancel();
  wait_.cancel();
  scheduler_.post([this, token = lifetime_.token()] {
    if (token) fail("The download was stopped.");
  });
}

void DownloadJob::failRequest(const HttpClient::Error& error, const char* tooLargeText) {
  if (error.kind == HttpClient::Error::Kind::httpStatus) return fail(DownloadError::serverRejected);
  if (error.kind == HttpClient::Error::Kind::tooLarge) return fail(tooLargeText);
  fail(error.message);
}

void DownloadJob::fetchPlaylist(const Url& url, M3U8PlaylistReader::Expectation expectation,
                                std::function<void(Reading)> then) {
  if (cancelled_) return fail("The download was stopped.");
  // Playlists name these addresses; only the web is ever asked.
  if (!url.isWebURL()) return fail(DownloadError::serverRejected);
  HttpClient::Request request{url, requestTimeout, {{"User-Agent", userAgent}}, maximumPlaylistSize};
  // Kept as the pieces arrive and joined on a worker: one growing buffer
  // would be copied whole on the main loop each time it grows.
  auto pieces = std::make_shared<std::vector<Bytes>>();
  request.bodySink = [pieces](Bytes piece, HttpClient::ReadMore readMore) {
    pieces->push_back(std::move(piece));
    readMore();
  };
  request_ = httpClient_.get(std::move(request), [this, url, expectation, pieces,
                                                  then = std::move(then)](HttpClient::Result result) {
    if (result.error) return failRequest(*result.error, playlistTooLargeText);
    // Joining, decoding and reading a playlist of many megabytes takes a while.
    scheduler_.runInBackground(
        // Worker thread: reads only the body and the address it was given.
        [body = std::move(*pieces), url, expectation]() mutable {
          return M3U8PlaylistReader::readPlaylist(HttpClient::joined(std::move(body)), url, expectation);
        },
        [this, token = lifetime_.token(), then](Reading reading) {
          // A stop while the playlist was read has already been reported.
          if (!token || ended_ || cancelled_) return;
          then(std::move(reading));
        });
  });
}

void DownloadJob::fetchIntoFile(const Url& url, std::function<void()> then) {
  if (cancelled_) return fail("The download was stopped.");
  if (!url.isWebURL()) return fail(DownloadError::serverRejected);
  HttpClient::Request request{url, requestTimeout, {{"User-Agent", userAgent}}, maximumSegmentSize};
  // Each piece is written before the next is read, so one piece at a time is
  // held. Dropping the request or the file silences both callbacks.
  request.bodySink = [this](Bytes piece, HttpClient::ReadMore readMore) {
    output_->append(std::move(piece), [this, readMore = std::move(readMore)](std::optional<std::string> error) {
      if (error) return fail(*error);
      readMore();
    });
  };
  request_ = httpClient_.get(std::move(request), [this, then = std::move(then)](HttpClient::Result result) {
    if (result.error) return failRequest(*result.error, segmentTooLargeText);
    output_->keepAppended();
    then();
  });
}

void DownloadJob::resolveMediaPlaylist(Reading reading) {
  if (const auto* error = std::get_if<DownloadError>(&reading)) return fail(*error);
  if (auto* playlist = std::get_if<MediaPlaylist>(&reading)) return startWriting(std::move(*playlist));
  // A master: its best variant must be a media playlist.
  fetchPlaylist(std::get<M3U8PlaylistReader::Variant>(reading).url, M3U8PlaylistReader::Expectation::mediaOnly,
                [this](Reading variant) {
                  if (const auto* error = std::get_if<DownloadError>(&variant)) return fail(*error);
                  startWriting(std::get<MediaPlaylist>(std::move(variant)));
                });
}

void DownloadJob::startWriting(MediaPlaylist playlist) {
  const char* extension = playlist.mapURL ? "mp4" : "ts";
  current_ = std::move(playlist);
  creating_ = true;
  scheduler_.runInBackground(
      // Worker thread: looks at the folder and creates the file.
      [&scheduler = scheduler_, folder = setup_.saveFolder(), name = setup_.suggestedName, extension] {
        return DownloadOutputFile::create(scheduler, folder, name, extension);
      },
      [this, token = lifetime_.token()](DownloadOutputFile::Creation creation) {
        if (!token) return;
        creating_ = false;
        if (std::holds_alternative<DownloadOutputFile::FolderMissing>(creation))
          return fail(DownloadError::cannotCreateDestination);
        if (const auto* sentence = std::get_if<std::string>(&creation)) return fail(*sentence);
        output_.emplace(std::get<DownloadOutputFile>(std::move(creation)));
        destination_ = output_->path();
        beganLive_ = current_->isLive;
        setup_.publish({std::nullopt, startingText, true, destination_, std::nullopt});
        if (cancelled_) return fail("The download was stopped.");
        runPass();
      });
}

void DownloadJob::runPass() {
  // One init segment per job: the first one any playlist of the job names.
  if (!initSegmentWritten_ && current_->mapURL) {
    return fetchIntoFile(*current_->mapURL, [this] {
      initSegmentWritten_ = true;
      writeNextSegment(0);
    });
  }
  writeNextSegment(0);
}

bool DownloadJob::isWritten(std::size_t index) const {
  if (writtenAddresses_.contains(current_->segments[index].absoluteString())) return true;
  // A live playlist whose numbering went back lists segments older than
  // those in the file; appended now, they would break its order.
  const auto sequence = current_->sequenceNumber(index);
  return sequence && lastWrittenSequence_ && *sequence <= *lastWrittenSequence_;
}

void DownloadJob::writeNextSegment(std::size_t index) {
  const auto& segments = current_->segments;
  // A long run of written segments is skipped a slice per main-loop turn.
  for (std::size_t skipped = 0; index < segments.size() && isWritten(index); ++index) {
    if (++skipped < skipSlice) continue;
    scheduler_.post([this, token = lifetime_.token(), next = index + 1] {
      if (token && !ended_) writeNextSegment(next);
    });
    return;
  }
  if (index == segments.size()) return endPass();
  const Url segment = segments[index];
  fetchIntoFile(segment, [this, segment, index] {
    writtenAddresses_.insert(segment.absoluteString());
    if (const auto sequence = current_->sequenceNumber(index)) lastWrittenSequence_ = sequence;
    ++count_;
    publishProgress();
    writeNextSegment(index + 1);
  });
}

void DownloadJob::publishProgress() {
  if (current_->isLive) {
    setup_.publish({std::nullopt, "Live \u00B7 " + Text::formatInteger(count_) + " segments", true, destination_,
                    std::nullopt});
    return;
  }
  const auto total = static_cast<long long>(std::max<std::size_t>(current_->segments.size(), 1));
  // Whole numbers: a fraction in floating point would show 28% for 29 of
  // 100. A job that began live counts segments the final playlist no longer
  // lists, so it stops at 100%.
  const long long percent = std::min(count_ * 100 / total, 100LL);
  const double fraction = std::min(static_cast<double>(count_) / static_cast<double>(total), 1.0);
  setup_.publish({fraction, Text::formatInteger(percent) + "%", true, destination_, std::nullopt});
}

void DownloadJob::endPass() {
  if (!current_->isLive) return succeed();
  wait_ = scheduler_.schedule(M3U8PlaylistReader::liveRefreshDelay(current_->targetDuration),
                              [this, token = lifetime_.token()] {
                                if (token) refresh();
                              });
}

void DownloadJob::refresh() {
  fetchPlaylist(current_->url, M3U8PlaylistReader::Expectation::mediaOnly, [this](Reading reading) {
    if (const auto* error = std::get_if<DownloadError>(&reading)) return fail(*error);
    releaseInBackground(std::exchange(current_, std::get<MediaPlaylist>(std::move(reading))));
    if (cancelled_) return fail("The download was stopped.");
    runPass();
  });
}

void DownloadJob::succeed() {
  closing_ = true;
  // The file reports only while it exists, and it exists only while the job does.
  output_->finish([this](std::optional<std::string> error) {
    output_.reset();
    if (error) return fail(*error);
    end({1.0, "Saved", false, destination_, elapsedSeconds()}, std::nullopt);
  });
}

void DownloadJob::fail(const std::string& message) {
  if (ended_) return;
  // Closing errors on this path change nothing: the job already failed. A
  // file that kept no byte goes with its handle, so none is reported.
  if (output_ && output_->keepsNothing()) destination_.reset();
  output_.reset();
  if (cancelled_) {
    end({std::nullopt, destination_ ? stoppedWithFileText : stoppedText, false, destination_, elapsedSeconds()},
        std::nullopt);
  } else {
    end({std::nullopt, failedText, false, destination_, std::nullopt}, message);
  }
}

void DownloadJob::end(M3U8DownloadJobState state, std::optional<std::string> errorText) {
  if (ended_) return;
  ended_ = true;
  request_.cancel();
  wait_.cancel();
  releaseInBackground(std::exchange(current_, std::nullopt));
  // The finish callback may drop the last reference to this job.
  const auto keepAlive = shared_from_this();
  auto finish = std::move(setup_.finish);
  if (finish) finish(state, std::move(errorText));
}

void DownloadJob::releaseInBackground(std::optional<MediaPlaylist> playlist) {
  // A playlist of many segments takes a while to free.
  if (!playlist) return;
  scheduler_.runInBackground([released = std::move(playlist)]() mutable { released.reset(); }, [] {});
}

std::optional<double> DownloadJob::elapsedSeconds() const {
  return std::chrono::duration<double>(scheduler_.now() - startTime_).count();
}
