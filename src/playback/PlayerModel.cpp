/*
 * Drives playback from one place: it routes an address or file to the native player, an embedded
 * page or the playlist loader, and mirrors the outcome in published fields that views observe.
 * While youtubeContent or okVideoContent is set, transport commands go to that page's registry and
 * readings from the native player are ignored. Player signals post updates to a later turn, and a
 * self-renewing timer follows the position in between. Slow work is guarded against being
 * overtaken: list loads by the loader's supersede(), file checks by mediaRequests_, and posted
 * work by the lifetime token.
 */
#include "playback/PlayerModel.h"

#include <algorithm>
#include <cmath>

#include "platform/LocalFile.h"
#include "platform/Text.h"

namespace {

using namespace std::chrono_literals;

constexpr auto periodicInterval = 250ms;
// A stall has to last this long before the indicator appears, so one of 300 ms passes unseen.
constexpr auto bufferingIndicatorDelay = 450ms;
// 1.2 s, short because repeated volume steps replace each other's toast; the longer messages below
// stay for 2.8 s.
constexpr std::uint64_t volumeToastNanoseconds = 1'200'000'000;
constexpr std::uint64_t replayToastNanoseconds = 2'800'000'000;
constexpr double webContentAspect = 16.0 / 9.0;

std::string trimmed(const std::string& text) { return std::string(Text::trimmedWhitespaceAndNewlines(text)); }

// The last path component with its escapes decoded, as a title; the whole
// address when the component does not decode.
std::string titleFromAddress(const Url& url) {
  // For example, "/live/news%20one/" loses its trailing slash, is cut after the last remaining
  // slash and decodes to "news one".
  std::string_view path = url.encodedPath();
  if (path == "/") return "/";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (auto decoded = Text::percentDecoded(segment)) return *decoded;
  return url.absoluteString();
}

}  // namespace

// The player, chooser and scheduler are kept as references, so they must outlive the model.
PlayerModel::PlayerModel(Services services)
    : ObservableObject(services.scheduler),
      player_(services.player),
      fileChooser_(services.fileChooser),
      scheduler_(services.scheduler),
      loader_(services.httpClient, services.scheduler) {
  // A change between playing, paused and waiting affects the published state, whether the timer
  // should run, and the stall indicator, so all three are brought up to date.
  playerConnections_.emplace_back(player_.signalTimeControlStatusChanged().connect([this] {
    scheduleUpdate();
    restartPeriodicUpdates();
    scheduleBufferingRefresh();
  }));
  playerConnections_.emplace_back(player_.signalTimeJumped().connect([this] { scheduleUpdate(); }));
  playerConnections_.emplace_back(player_.signalBufferingChanged().connect([this] { scheduleBufferingRefresh(); }));
}

// The three timer jobs capture a plain `this` without a lifetime check, so they have to be
// cancelled here. Ending the lifetime covers the posted and background work, which holds a token
// instead.
PlayerModel::~PlayerModel() {
  lifetime_.end();
  bufferingIndicatorTask_.cancel();
  toastTask_.cancel();
  periodicUpdate_.cancel();
}

// The registries are not owned. A null one makes commands to that kind of page do nothing.
void PlayerModel::setWebPlayerRegistries(WebPlayerRegistry* youtube, WebPlayerRegistry* okVideo) {
  youtubeRegistry_ = youtube;
  okVideoRegistry_ = okVideo;
}

// Null means either that no page is the source or that its registry is not set. Callers therefore
// test the content fields first; testing this result alone would send a page's command to the
// native player.
WebPlayerRegistry* PlayerModel::activeWebPlayer() const {
  if (youtubeContent.get()) return youtubeRegistry_;
  if (okVideoContent.get()) return okVideoRegistry_;
  return nullptr;
}

// ---------------------------------------------------------------- transport

void PlayerModel::play(const Url& url, const std::optional<std::string>& displayName, LiveStream liveStream) {
  // Makes a file check still running in openLocalFile() stale, so its late answer cannot replace
  // this item.
  ++mediaRequests_;
  currentURL.set(url);
  videoAspectRatio.set(0);
  videoAspectMediaLoadID.set(std::nullopt);
  // A fresh id marks the aspect ratio as not yet measured for this load; updateFromPlayer() stamps
  // the same id once the picture size is known.
  mediaLoadID.set(Uuid::random());
  // Has to be cleared before native playback: with a page still set, updateFromPlayer() would
  // return early and the transport commands would go to the page.
  youtubeContent.set(std::nullopt);
  okVideoContent.set(std::nullopt);
  errorMessage.set(std::nullopt);
  const std::string shownTitle = displayName ? *displayName : titleFromAddress(url);
  title.set(shownTitle);
  // Keeps the title as shown, so a replay after stop() brings back the same one.
  lastPlayableSource_ = MediaSource{url, shownTitle, liveStream};
  isLiveStream.set(liveStream == LiveStream::yes);
  hideBufferingIndicator();
  player_.replaceCurrentItem(url);
  player_.play();
  // Set ahead of the player's own report; the next updateFromPlayer() replaces it with what the
  // rate says.
  isPlaying.set(true);
  restartPeriodicUpdates();
}

void PlayerModel::togglePlayback() {
  if (youtubeContent.get() || okVideoContent.get()) {
    // The page is not asked for its state: the flag simply flips.
    if (auto* web = activeWebPlayer()) web->togglePlayback();
    isPlaying.set(!isPlaying.get());
    return;
  }
  // After stop() there is no item, so the play button starts the last source again.
  if (!player_.hasCurrentItem()) {
    replayLastSourceOrShowToast();
    return;
  }
  if (player_.rate() > 0) {
    player_.pause();
  } else {
    player_.play();
  }
  isPlaying.set(player_.rate() > 0);
}

// Leaves lastPlayableSource_ and the playlist alone, which is what lets togglePlayback() replay
// afterwards. A list load in progress also goes on; clearNetworkStream() is the call that ends it
// as well.
void PlayerModel::stop() {
  ++mediaRequests_;
  currentURL.set(std::nullopt);
  player_.pause();
  player_.removeCurrentItem();
  currentTime.set(0);
  duration.set(0);
  videoAspectRatio.set(0);
  videoAspectMediaLoadID.set(std::nullopt);
  isPlaying.set(false);
  title.set(productName);
  youtubeContent.set(std::nullopt);
  okVideoContent.set(std::nullopt);
  isLiveStream.set(false);
  hideBufferingIndicator();
  periodicUpdate_.cancel();
}

void PlayerModel::skip(double seconds) {
  if (youtubeContent.get() || okVideoContent.get()) {
    if (auto* web = activeWebPlayer()) web->skip(seconds);
    return;
  }
  // A length of 0 means unknown (a live stream, or not known yet): then only
  // the start bounds the seek.
  double target = currentTime.get() + seconds;
  if (duration.get() > 0) target = std::min(target, duration.get());
  target = std::max(target, 0.0);
  player_.seek(target);
}

void PlayerModel::setVolume(double value) {
  // Limits to 0...1. A NaN fails both comparisons and comes out as 0.
  const double limited = std::max(0.0, std::min(value, 1.0));
  volume.set(limited);
  // The level decides the mute state: 0 mutes, and a level above 0 lifts an earlier mute.
  isMuted.set(limited == 0);
  if (youtubeContent.get() || okVideoContent.get()) {
    if (auto* web = activeWebPlayer()) web->setVolume(limited);
    return;
  }
  player_.setVolume(static_cast<float>(limited));
  player_.setMuted(isMuted.get());
}

// The volume field is not touched, so unmuting returns to the level set before.
void PlayerModel::toggleMute() {
  isMuted.set(!isMuted.get());
  if (youtubeContent.get() || okVideoContent.get()) {
    if (auto* web = activeWebPlayer()) web->setMuted(isMuted.get());
    return;
  }
  player_.setMuted(isMuted.get());
}

void PlayerModel::adjustVolume(double step) {
  // Rounding to whole percent stops binary fractions from piling up over many steps: 0.7 + 0.1 is
  // slightly below 0.8 and is put back to 0.8.
  double value = std::round((volume.get() + step) * 100) / 100;
  // setVolume() limits its own copy only; the toast below needs the limited value too, or a step
  // up from 100% would announce more than 100%.
  value = std::max(0.0, std::min(value, 1.0));
  setVolume(value);
  if (value == 0) {
    showToast("Volume: 0% (Muted)", volumeToastNanoseconds);
  } else {
    const auto percent = static_cast<long long>(std::round(value * 100));
    showToast("Volume: " + Text::formatInteger(percent) + "%", volumeToastNanoseconds);
  }
}

bool PlayerModel::handlePlayerKey(const PlayerKeyEvent& event) {
  const PlayerKeyAction action = decidePlayerKey(event);
  switch (action.kind) {
    case PlayerKeyAction::Kind::passOn:
      return false;
    case PlayerKeyAction::Kind::consume:
      return true;
    case PlayerKeyAction::Kind::togglePlayback:
      togglePlayback();
      return true;
    case PlayerKeyAction::Kind::stop:
      stop();
      return true;
    case PlayerKeyAction::Kind::skip:
      skip(action.amount);
      return true;
    case PlayerKeyAction::Kind::adjustVolume:
      adjustVolume(action.amount);
      return true;
  }
  // Reached only by a kind outside the enumerators above; the key is then passed on.
  return false;
}

void PlayerModel::updateStreamTitle(const std::string& text) {
  // Files and pages keep the title they were opened with.
  if (!isLiveStream.get()) return;
  const std::string name = trimmed(text);
  title.set(name.empty() ? std::string(productName) : name);
}

void PlayerModel::showToast(const std::string& message, std::uint64_t durationNanoseconds) {
  // Without this, the timer of an earlier toast would clear the new message too soon.
  toastTask_.cancel();
  toastMessage.set(message);
  const auto delay = std::chrono::duration_cast<Scheduler::Duration>(std::chrono::nanoseconds(durationNanoseconds));
  toastTask_ = scheduler_.schedule(delay, [this] { toastMessage.set(std::nullopt); });
}

void PlayerModel::replayLastSourceOrShowToast() {
  if (!lastPlayableSource_) {
    showToast("No media or URL is available. Open a file or enter a stream URL.", replayToastNanoseconds);
    return;
  }
  // Copied: play() records a new source over the one being replayed.
  const LastPlayableSource source = *lastPlayableSource_;
  if (const auto* media = std::get_if<MediaSource>(&source)) {
    play(media->url, media->title, media->isLiveStream);
  } else if (const auto* youtube = std::get_if<YouTubeSource>(&source)) {
    showWebContent(youtube->content, std::nullopt, youtube->title);
  } else if (const auto* okVideo = std::get_if<OKVideoSource>(&source)) {
    showWebContent(std::nullopt, okVideo->content, okVideo->title);
  }
}

// Forgets a page or a web stream but keeps a local file, so that the play button can still replay
// the file once the network stream is cleared.
void PlayerModel::discardLastRemoteSource() {
  if (lastPlayableSource_) {
    const auto* media = std::get_if<MediaSource>(&*lastPlayableSource_);
    if (media && media->url.isFileURL()) return;
  }
  lastPlayableSource_.reset();
}

void PlayerModel::clearNetworkStream() {
  // A superseded fetch never calls back, so the loading state has to be ended here.
  loader_.supersede();
  publishPlaylist({});
  errorMessage.set(std::nullopt);
  isLoading.set(false);
  discardLastRemoteSource();
  stop();
}

// ---------------------------------------------------------------- web pages

// What both the first opening and a replay of a page do.
void PlayerModel::showWebContent(std::optional<YouTubeContent> youtube, std::optional<OKVideoContent> okVideo,
                                 const std::string& displayTitle) {
  // Overtakes a pending file check, as play() does.
  ++mediaRequests_;
  player_.pause();
  player_.removeCurrentItem();
  // Pausing and removing the item may still cause posted updates; those find the page content set
  // and return without touching the fields below.
  periodicUpdate_.cancel();
  youtubeContent.set(std::move(youtube));
  okVideoContent.set(std::move(okVideo));
  title.set(displayTitle);
  isLiveStream.set(false);
  isBuffering.set(false);
  currentTime.set(0);
  duration.set(0);
  // Assumes the page starts playing; webPagePlayingChanged() corrects it when the page reports.
  isPlaying.set(true);
}

void PlayerModel::webPagePlayingChanged(bool playing) {
  if (!youtubeContent.get() && !okVideoContent.get()) return;
  isPlaying.set(playing);
}

void PlayerModel::openWebContent(std::optional<YouTubeContent> youtube, std::optional<OKVideoContent> okVideo,
                                 const std::string& displayTitle) {
  const Uuid load = Uuid::random();
  mediaLoadID.set(load);
  // The native player cannot measure a page, so a fixed 16:9 is published under the same id as the
  // load.
  videoAspectRatio.set(webContentAspect);
  videoAspectMediaLoadID.set(load);
  // Recorded before the content is moved into showWebContent() below, which would leave nothing
  // dependable to copy.
  if (youtube) {
    lastPlayableSource_ = YouTubeSource{*youtube, displayTitle};
  } else if (okVideo) {
    lastPlayableSource_ = OKVideoSource{*okVideo, displayTitle};
  }
  showWebContent(std::move(youtube), std::move(okVideo), displayTitle);
  isLoading.set(false);
}

// ---------------------------------------------------------------- opening

std::string PlayerModel::normalizedRemoteAddress(const std::string& text) {
  std::string value = trimmed(text);
  // For "[a](b)" the "](" is at 2 and the size is 6, so one character from index 4 is taken: "b".
  // The closing parenthesis must come after "](", so the length cannot go below 0.
  if (const std::size_t link = value.find("]("); link != std::string::npos && value.ends_with(')')) {
    value = value.substr(link + 2, value.size() - 1 - (link + 2));
  }
  // At least 3 characters, so that a bare "<>" is left as typed.
  if (value.size() >= 3 && value.front() == '<' && value.back() == '>') {
    value = value.substr(1, value.size() - 2);
  }
  return trimmed(value);
}

std::optional<Url> PlayerModel::remoteURL(const std::string& normalizedAddress) {
  auto url = Url::parse(normalizedAddress);
  if (!url || !url->isWebURL()) return std::nullopt;
  return url;
}

namespace {

// The extension has to be exactly "m3u"; "m3u8" is left to openRemote(), which plays it as a live
// stream. In the query, a match anywhere in the joined pair is enough, so "type=m3u_plus" counts
// as well.
bool isIPTVPlaylistURL(const Url& url) {
  if (Text::asciiLowercased(url.pathExtension()) == "m3u") return true;
  for (const auto& item : url.queryItems()) {
    const std::string pair = Text::asciiLowercased(item.name + "=" + item.value.value_or(""));
    if (pair.find("type=m3u") != std::string::npos || pair.find("format=m3u") != std::string::npos ||
        pair.find("output=m3u") != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

void PlayerModel::openRemote(const std::string& text, const std::optional<std::string>& displayName) {
  // Comes before the address is checked, so even a mistyped one ends a running load; that is why
  // the error path clears isLoading. The list and whatever is playing stay as they were in that
  // case.
  loader_.supersede();
  const auto url = remoteURL(normalizedRemoteAddress(text));
  if (!url) {
    errorMessage.set("Enter a valid HTTP or HTTPS address.");
    isLoading.set(false);
    return;
  }
  errorMessage.set(std::nullopt);
  publishPlaylist({});

  const std::optional<std::string> trimmedName =
      displayName ? std::optional<std::string>(trimmed(*displayName)) : std::nullopt;
  // Used for pages and streams. The list branch passes trimmedName on instead, because an unnamed
  // list falls back to a different title.
  const std::string shownTitle = trimmedName && !trimmedName->empty() ? *trimmedName : std::string(productName);

  if (auto youtube = YouTubeContent::from(*url)) {
    openWebContent(std::move(youtube), std::nullopt, shownTitle);
  } else if (auto okVideo = OKVideoContent::from(*url)) {
    openWebContent(std::nullopt, std::move(okVideo), shownTitle);
  } else if (isIPTVPlaylistURL(*url)) {
    // Only page content is dropped; a native item is not stopped while the list is fetched.
    youtubeContent.set(std::nullopt);
    okVideoContent.set(std::nullopt);
    loadM3U(*url, trimmedName);
  } else {
    isLoading.set(false);
    play(*url, shownTitle, Text::asciiLowercased(url->pathExtension()) == "m3u8" ? LiveStream::yes : LiveStream::no);
  }
}

void PlayerModel::loadM3U(const Url& url, const std::optional<std::string>& displayName) {
  isLoading.set(true);
  loader_.fetch(url,
                [this, displayName](PlaylistLoader::Result result) { finishListLoad(std::move(result), displayName); });
}

// Only the current load gets here: whoever superseded a load ends the
// loading state instead.
void PlayerModel::finishListLoad(PlaylistLoader::Result result, const std::optional<std::string>& displayName) {
  // On failure no list is published: openRemote() already emptied it before the fetch began.
  if (result.entries) {
    publishPlaylist(std::move(*result.entries));
    const std::string name = displayName ? trimmed(*displayName) : std::string();
    title.set(name.empty() ? std::string("IPTV Playlist") : name);
  } else {
    errorMessage.set("Could not open playlist: " + result.failure);
  }
  isLoading.set(false);
}

void PlayerModel::publishPlaylist(ImmutableList<PlaylistEntry> list) {
  // This second handle keeps the old entries alive through set(); otherwise replacing them could
  // free them right here.
  ImmutableList<PlaylistEntry> replaced = playlist.get();
  if (!playlist.set(std::move(list)) || replaced.empty()) return;
  // Freeing a hundred thousand entries keeps the main loop busy for several
  // milliseconds: unless a view still holds it, the replaced list is let go
  // on a worker thread.
  scheduler_.runInBackground([replaced = std::move(replaced)]() mutable { replaced = {}; }, [] {});
}

void PlayerModel::importLocalM3U(const std::optional<std::string>& displayName,
                                 std::function<void(std::optional<ImmutableList<PlaylistEntry>>)> completion) {
  FileChooser::Options options{"Import M3U Playlist", "Import", {"m3u", "m3u8"}};
  fileChooser_.chooseFile(options, [this, alive = lifetime_.token(), displayName,
                                    completion = std::move(completion)](std::optional<Url> file) mutable {
    // If the model is gone by the time the panel closes, `completion` is not called at all.
    if (!alive) return;
    // Cancelling the panel changes nothing: a running load and the shown list are left alone.
    if (!file || !file->filePath()) {
      if (completion) completion(std::nullopt);
      return;
    }
    errorMessage.set(std::nullopt);
    // readFile() supersedes a running fetch, which then stays silent, so its loading state is
    // ended here.
    isLoading.set(false);
    loader_.readFile(
        *file, [this, file = *file, displayName, completion = std::move(completion)](PlaylistLoader::Result result) {
          // A newer request (an address, a clear, another import) owns the
          // state now: nothing of this file is published.
          if (result.superseded) {
            if (completion) completion(std::nullopt);
            return;
          }
          if (!result.entries) {
            publishPlaylist({});
            errorMessage.set("Could not import playlist: " + result.failure);
            if (completion) completion(std::nullopt);
            return;
          }
          // Published through a second handle, because the completion below is given the original.
          publishPlaylist(*result.entries);
          const std::string name = displayName ? trimmed(*displayName) : std::string();
          title.set(name.empty() ? file.lastPathComponentDeletingExtension() : name);
          if (completion) completion(std::move(result.entries));
        });
  });
}

const std::vector<std::string>& PlayerModel::openableFileExtensions() {
  static const std::vector<std::string> extensions{"mp4",  "mov", "mkv", "avi", "webm", "m4v", "mpeg", "mpg", "ts",
                                                   "m2ts", "3gp", "3g2", "mp3", "m4a", "aac", "wav",  "aiff", "caf"};
  return extensions;
}

void PlayerModel::openFile() {
  FileChooser::Options options{"Choose Media to Play", std::nullopt, openableFileExtensions()};
  fileChooser_.chooseFile(options, [this, alive = lifetime_.token()](std::optional<Url> file) {
    if (!alive || !file) return;
    openLocalFile(*file);
  });
}

void PlayerModel::openLocalFile(const Url& file) {
  // Without a local path there is nothing to look at on a worker, so the player gets the address
  // directly.
  std::optional<std::string> path = file.isFileURL() ? file.filePath() : std::nullopt;
  if (!path) {
    play(file, file.lastPathComponent(), LiveStream::no);
    return;
  }
  // Takes a number for this request. If it gets 5 and a play() meanwhile raises the counter to 6,
  // the answer for 5 is dropped. Opening a second file overtakes the first in the same way.
  const std::uint64_t request = ++mediaRequests_;
  scheduler_.runInBackground(
      // Worker thread: a look at the file may wait on its disk.
      [path = std::move(*path)] { return LocalFile::isPipeSocketOrDevice(path); },
      [this, alive = lifetime_.token(), request, file](bool refused) {
        // The token has to be tested first, since reading mediaRequests_ already needs a living
        // model.
        if (!alive || request != mediaRequests_) return;
        if (refused) {
          showToast("\u201C" + file.lastPathComponent() + "\u201D is a pipe, socket or device, not a file to play.",
                    replayToastNanoseconds);
          return;
        }
        play(file, file.lastPathComponent(), LiveStream::no);
      });
}

// ---------------------------------------------------------------- observation

void PlayerModel::scheduleUpdate() {
  scheduler_.post([this, alive = lifetime_.token()] {
    if (alive) updateFromPlayer();
  });
}

// Ticks every 0.25 s while the native player plays; pauses, stalls, seeks and
// new items schedule an update of their own.
void PlayerModel::restartPeriodicUpdates() {
  // Each tick arms the next one, so cancelling first keeps a single chain however often this is
  // called. The chain ends when the rate falls to 0, and the next status change starts it again.
  periodicUpdate_.cancel();
  if (!player_.hasCurrentItem() || player_.rate() <= 0) return;
  periodicUpdate_ = scheduler_.schedule(periodicInterval, [this] {
    updateFromPlayer();
    restartPeriodicUpdates();
  });
}

void PlayerModel::updateFromPlayer() {
  if (youtubeContent.get() || okVideoContent.get()) return;
  const double time = player_.currentTime();
  // Positions and lengths that are NaN or infinite become 0, which skip() reads as an unknown
  // length.
  currentTime.set(std::isfinite(time) ? time : 0);
  const double length = player_.hasCurrentItem() ? player_.duration() : 0;
  duration.set(std::isfinite(length) ? length : 0);
  isPlaying.set(player_.rate() > 0);
  if (!player_.hasCurrentItem()) return;
  const auto size = player_.presentationSize();
  // No picture size, as with audio or before the video is known: the ratio stays as it is.
  if (size.width <= 0 || size.height <= 0) return;
  const double ratio = static_cast<double>(size.width) / size.height;
  // 1920 by 1080 gives about 1.778. Differences up to 0.001 are not republished for the same load,
  // which spares views a new layout at each tick.
  if (std::abs(videoAspectRatio.get() - ratio) > 0.001 || videoAspectMediaLoadID.get() != mediaLoadID.get()) {
    videoAspectRatio.set(ratio);
    videoAspectMediaLoadID.set(mediaLoadID.get());
  }
}

void PlayerModel::scheduleBufferingRefresh() {
  scheduler_.post([this, alive = lifetime_.token()] {
    if (alive) refreshBufferingState();
  });
}

void PlayerModel::refreshBufferingState() {
  // Waiting counts as a stall only for a live stream; a file that waits shows no indicator.
  if (!isLiveStream.get() || !player_.hasCurrentItem() ||
      player_.timeControlStatus() != MediaPlayer::TimeControlStatus::waitingToPlay) {
    hideBufferingIndicator();
  } else {
    showBufferingIndicatorAfterDelay();
  }
}

void PlayerModel::showBufferingIndicatorAfterDelay() {
  // A pending job is left to run, so repeated signals during one stall do not push the indicator
  // back.
  if (isBuffering.get() || bufferingIndicatorTask_.isPending()) return;
  bufferingIndicatorTask_ = scheduler_.schedule(bufferingIndicatorDelay, [this] {
    // Checked again because the stream may have resumed or been replaced during the delay.
    if (isLiveStream.get() && player_.timeControlStatus() == MediaPlayer::TimeControlStatus::waitingToPlay) {
      isBuffering.set(true);
    }
  });
}

void PlayerModel::hideBufferingIndicator() {
  // Cancelled together with the flag, or a job already waiting could turn the indicator on
  // afterwards.
  bufferingIndicatorTask_.cancel();
  isBuffering.set(false);
}
