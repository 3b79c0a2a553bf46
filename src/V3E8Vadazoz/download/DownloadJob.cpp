#include "V3E8Vadazoz/download/DownloadJob.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "V3E8Vadazoz/download/M3U8PlaylistReader.h"
#include "platform/Text.h"

namespace {

constexpr const char* stoppedText = "Stopped";
constexpr const char* stoppedWithFileText = "Stopped \u00B7 file saved";
constexpr const char* failedText = "Download failed";
constexpr const char* startingText = "Starting\u2026";

}  // namespace

DownloadJob::DownloadJob(Services services, Setup setup)
    : httpClient_(services.httpClient),
      scheduler_(services.scheduler),
      setup_(std::move(setup)),
      startTime_(scheduler_.now()) {}

void DownloadJob::begin() {
  scheduler_.post([this, token = lifetime_.token()] {
    if (!token || ended_) return;
    fetchText(setup_.url, [this](std::string text) { resolveMediaPlaylist(text); });
  });
}

void DownloadJob::cancel() {
  if (ended_ || cancelled_) return;
  cancelled_ = true;
  // Past the last segment only the close is left; it finishes as it would.
  if (closing_) return;
  request_.cancel();
  wait_.cancel();
  scheduler_.post([this, token = lifetime_.token()] {
    if (token) fail("The download was stopped.");
  });
}

void DownloadJob::fetchData(const Url& url, std::function<void(Bytes)> then) {
  if (cancelled_) return fail("The download was stopped.");
  // Playlists name these addresses; only the web is ever asked.
  if (!url.isWebURL()) return fail(DownloadError::serverRejected);
  HttpClient::Request request{url, requestTimeout, {{"User-Agent", userAgent}}};
  request_ = httpClient_.get(std::move(request), [this, then = std::move(then)](HttpClient::Result result) {
    if (result.error) {
      if (result.error->kind == HttpClient::Error::Kind::httpStatus) return fail(DownloadError::serverRejected);
      return fail(result.error->message);
    }
    then(std::move(result.response->body));
  });
}

void DownloadJob::fetchText(const Url& url, std::function<void(std::string)> then) {
  fetchData(url, [this, then = std::move(then)](Bytes body) {
    auto text = M3U8PlaylistReader::decodeText(body);
    if (!text) return fail(DownloadError::invalidPlaylist);
    then(std::move(*text));
  });
}

void DownloadJob::resolveMediaPlaylist(const std::string& text) {
  if (!M3U8PlaylistReader::isMasterPlaylist(text)) {
    auto parsed = M3U8PlaylistReader::parseMediaPlaylist(text, setup_.url);
    if (const auto* error = std::get_if<DownloadError>(&parsed)) return fail(*error);
    return startWriting(std::get<MediaPlaylist>(std::move(parsed)));
  }
  const auto best = M3U8PlaylistReader::bestVariant(M3U8PlaylistReader::parseVariants(text, setup_.url));
  if (!best) return fail(DownloadError::invalidPlaylist);
  const Url variant = best->url;
  fetchText(variant, [this, variant](std::string text) {
    auto parsed = M3U8PlaylistReader::parseMediaPlaylist(text, variant);
    if (const auto* error = std::get_if<DownloadError>(&parsed)) return fail(*error);
    startWriting(std::get<MediaPlaylist>(std::move(parsed)));
  });
}

void DownloadJob::startWriting(MediaPlaylist playlist) {
  const char* extension = playlist.mapURL ? "mp4" : "ts";
  auto creation = DownloadOutputFile::create(setup_.saveFolder(), setup_.suggestedName, extension);
  if (std::holds_alternative<DownloadOutputFile::FolderMissing>(creation))
    return fail(DownloadError::cannotCreateDestination);
  if (const auto* sentence = std::get_if<std::string>(&creation)) return fail(*sentence);
  output_.emplace(std::get<DownloadOutputFile>(std::move(creation)));
  destination_ = output_->path();
  beganLive_ = playlist.isLive;
  current_ = std::move(playlist);
  setup_.publish({std::nullopt, startingText, true, destination_, std::nullopt});
  if (cancelled_) return fail("The download was stopped.");
  runPass();
}

void DownloadJob::runPass() {
  // One init segment per job: the first one any playlist of the job names.
  if (!initSegmentWritten_ && current_->mapURL) {
    return fetchData(*current_->mapURL, [this](Bytes bytes) {
      if (auto error = output_->append(bytes)) return fail(*error);
      initSegmentWritten_ = true;
      writeNextSegment(0);
    });
  }
  writeNextSegment(0);
}

void DownloadJob::writeNextSegment(std::size_t index) {
  const auto& segments = current_->segments;
  while (index < segments.size() && writtenAddresses_.contains(segments[index].absoluteString())) ++index;
  if (index == segments.size()) return endPass();
  const Url segment = segments[index];
  fetchData(segment, [this, segment, index](Bytes bytes) {
    if (auto error = output_->append(bytes)) return fail(*error);
    writtenAddresses_.insert(segment.absoluteString());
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
  const Url address = current_->url;
  fetchText(address, [this, address](std::string text) {
    auto parsed = M3U8PlaylistReader::parseMediaPlaylist(text, address);
    if (const auto* error = std::get_if<DownloadError>(&parsed)) return fail(*error);
    current_ = std::get<MediaPlaylist>(std::move(parsed));
    if (cancelled_) return fail("The download was stopped.");
    runPass();
  });
}

void DownloadJob::succeed() {
  closing_ = true;
  output_->finish(scheduler_, [this, token = lifetime_.token()](std::optional<std::string> error) {
    if (!token) return;
    output_.reset();
    if (error) return fail(*error);
    end({1.0, "Saved", false, destination_, elapsedSeconds()}, std::nullopt);
  });
}

void DownloadJob::fail(const std::string& message) {
  if (ended_) return;
  // Closing errors on this path change nothing: the job already failed.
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
  // The finish callback may drop the last reference to this job.
  const auto keepAlive = shared_from_this();
  auto finish = std::move(setup_.finish);
  if (finish) finish(state, std::move(errorText));
}

std::optional<double> DownloadJob::elapsedSeconds() const {
  return std::chrono::duration<double>(scheduler_.now() - startTime_).count();
}
