#include "platform/MpvMediaPlayer.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>

#include <glib.h>
#include <mpv/client.h>

#include "platform/ListAddressRule.h"
#include "platform/MpvNode.h"
#include "platform/MpvNodeOwner.h"
#include "platform/Scheduler.h"

namespace {

// reply_userdata of the hook that sees each entry before mpv opens it.
constexpr std::uint64_t loadHookId = 1;

// reply_userdata of each observed property, so events are told apart without
// comparing names.
enum class Observed : std::uint64_t {
  pause = 1,
  coreIdle,
  pausedForCache,
  timePosition,
  duration,
  seekable,
  videoParams,
  eofReached,
};

// Owns what mpv_get_property_string returns.
struct MpvFree {
  void operator()(char* text) const { mpv_free(text); }
};

bool flagValue(const mpv_event_property& property) {
  return property.format == MPV_FORMAT_FLAG && *static_cast<int*>(property.data) != 0;
}

double doubleValue(const mpv_event_property& property) {
  return property.format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(property.data) : 0;
}

// A size in pixels: a whole number that fits an int, else 0.
int pixelCount(MpvNode value) {
  const std::int64_t count = value.integer().value_or(0);
  return count >= std::numeric_limits<int>::min() && count <= std::numeric_limits<int>::max()
             ? static_cast<int>(count)
             : 0;
}

// The reply of screenshot-raw, rows copied without mpv's padding.
std::optional<VideoFrame> frameFromScreenshot(MpvNode result) {
  if (result["format"].string() != "bgr0") return std::nullopt;
  const std::optional<std::span<const std::uint8_t>> bytes = result["data"].bytes();
  if (!bytes) return std::nullopt;
  const int width = pixelCount(result["w"]);
  const int height = pixelCount(result["h"]);
  const int stride = pixelCount(result["stride"]);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (width <= 0 || height <= 0 || stride < 0 || static_cast<std::size_t>(stride) < rowBytes) return std::nullopt;
  if (bytes->size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) + rowBytes) {
    return std::nullopt;
  }
  VideoFrame frame{width, height, static_cast<int>(rowBytes), {}};
  frame.pixels.resize(rowBytes * static_cast<std::size_t>(height));
  const std::uint8_t* source = bytes->data();
  for (int row = 0; row < height; ++row) {
    std::memcpy(frame.pixels.data() + rowBytes * static_cast<std::size_t>(row),
                source + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row), rowBytes);
  }
  return frame;
}

void answerLater(MpvMediaPlayer::FrameCompletion completion, std::optional<VideoFrame> frame) {
  Scheduler::main().post([completion = std::move(completion), frame = std::move(frame)]() mutable {
    completion(std::move(frame));
  });
}

// mpv matches protocol prefixes as written, so the scheme goes in lower case.
std::string webAddress(const Url& url) {
  std::string text = url.absoluteString();
  const std::size_t schemeLength = url.scheme().size();
  std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(schemeLength), text.begin(),
                 [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return text;
}

}  // namespace

void MpvMediaPlayer::HandleDeleter::operator()(mpv_handle* handle) const {
  mpv_terminate_destroy(handle);
}

MpvMediaPlayer::MpvMediaPlayer() : MpvMediaPlayer(Options{}) {}

MpvMediaPlayer::MpvMediaPlayer(Options options) {
  // libmpv refuses to start unless numbers are read and written the C way.
  std::setlocale(LC_NUMERIC, "C");
  handle_.reset(mpv_create());
  if (!handle_) throw std::runtime_error("mpv could not be created");

  setOption("vo", options.videoOutput);
  if (options.audioOutput) setOption("ao", *options.audioOutput);
  setOption("idle", "yes");
  // Keep the last frame at the end instead of unloading, and leave the pause
  // property alone there: the end shows as rate 0, not as a pause we never asked for.
  setOption("keep-open", "yes");
  setOption("keep-open-pause", "no");
  // Nothing outside the application may steer playback: no user config, no
  // scripts, no key bindings, no terminal.
  setOption("ytdl", "no");
  setOption("load-scripts", "no");
  setOption("config", "no");
  setOption("osc", "no");
  // mpv's built-in scripts each start a Lua interpreter at launch; none of
  // them has a use without mpv's own window and keys.
  setOption("load-stats-overlay", "no");
  setOption("load-osd-console", "no");
  setOption("load-auto-profiles", "no");
  setOption("input-default-bindings", "no");
  setOption("input-vo-keyboard", "no");
  setOption("terminal", "no");
  setOption("audio-display", "no");
  // Frames for face finding are converted from the decoded picture on mpv's
  // own thread. Otherwise the video output would draw each one at full size
  // on the thread that renders, which is the GTK main loop with vo=libmpv.
  setOption("screenshot-sw", "yes");

  if (mpv_initialize(handle_.get()) < 0) throw std::runtime_error("mpv could not be started");
  observeProperties();
  // mpv plays a playlist it opens by playing its entries; each is looked at
  // before mpv opens it.
  mpv_hook_add(handle_.get(), loadHookId, "on_load", 0);
  mpv_set_wakeup_callback(handle_.get(), &MainLoopWakeup::notify, wakeup_.callbackData());
  wakeup_.post();
}

MpvMediaPlayer::~MpvMediaPlayer() {
  // mpv holds its wakeup lock while calling back, so once this returns no
  // callback is running; sources already posted find no player (the wakeup
  // goes with it) and do nothing.
  mpv_set_wakeup_callback(handle_.get(), nullptr, nullptr);
  for (auto& [id, grab] : pendingGrabs_) answerLater(std::move(grab.completion), std::nullopt);
}

void MpvMediaPlayer::setOption(const char* name, const std::string& value) {
  const int result = mpv_set_option_string(handle_.get(), name, value.c_str());
  // An option this build of mpv lacks also lacks what it would turn off.
  if (result < 0 && result != MPV_ERROR_OPTION_NOT_FOUND) {
    throw std::runtime_error(std::string("mpv rejected option ") + name + ": " + mpv_error_string(result));
  }
}

void MpvMediaPlayer::observeProperties() {
  const struct {
    Observed id;
    const char* name;
    mpv_format format;
  } properties[] = {
      {Observed::pause, "pause", MPV_FORMAT_FLAG},
      {Observed::coreIdle, "core-idle", MPV_FORMAT_FLAG},
      {Observed::pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
      {Observed::timePosition, "time-pos", MPV_FORMAT_DOUBLE},
      {Observed::duration, "duration", MPV_FORMAT_DOUBLE},
      {Observed::seekable, "seekable", MPV_FORMAT_FLAG},
      // dw × dh is the size after aspect correction, which is what is shown.
      {Observed::videoParams, "video-params", MPV_FORMAT_NODE},
      {Observed::eofReached, "eof-reached", MPV_FORMAT_FLAG},
  };
  for (const auto& property : properties) {
    mpv_observe_property(handle_.get(), static_cast<std::uint64_t>(property.id), property.name, property.format);
  }
}

void MpvMediaPlayer::scheduleSignals() {
  wakeup_.post();
}

void MpvMediaPlayer::drainEvents() {
  for (;;) {
    const mpv_event* event = mpv_wait_event(handle_.get(), 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    handleEvent(*event);
  }
  emitPendingSignals();
}

void MpvMediaPlayer::handleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
      handlePropertyChange(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
      break;
    case MPV_EVENT_COMMAND_REPLY:
      handleGrabReply(event.reply_userdata, event.error, static_cast<const mpv_event_command*>(event.data)->result);
      break;
    case MPV_EVENT_HOOK:
      if (event.reply_userdata == loadHookId) checkEntryBeforeLoading(static_cast<const mpv_event_hook*>(event.data)->id);
      break;
    case MPV_EVENT_START_FILE: {
      const auto& start = *static_cast<const mpv_event_start_file*>(event.data);
      startedEntryId_ = start.playlist_entry_id;
      if (start.playlist_entry_id == currentEntryId_) {
        timeJumpPending_ = true;
        statusChangePending_ = true;
      }
      break;
    }
    case MPV_EVENT_FILE_LOADED:
      if (startedEntryId_ && startedEntryId_ == currentEntryId_) {
        fileLoaded_ = true;
        statusChangePending_ = true;
      }
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      if (fileLoaded_) {
        playbackRestarted_ = true;
        timeJumpPending_ = true;
        statusChangePending_ = true;
      }
      break;
    case MPV_EVENT_SEEK:
      if (fileLoaded_) timeJumpPending_ = true;
      break;
    case MPV_EVENT_END_FILE: {
      // A replaced or stopped item also ends, later and under its own id;
      // only the current entry counts.
      const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
      // A later entry of a list may be a list itself.
      if (end.reason == MPV_END_FILE_REASON_REDIRECT && end.playlist_entry_id != currentEntryId_) noteListEntries(end);
      if (end.playlist_entry_id != currentEntryId_) break;
      switch (end.reason) {
        case MPV_END_FILE_REASON_ERROR:
          markFailed();
          break;
        case MPV_END_FILE_REASON_EOF:
          endOfFile_ = true;
          statusChangePending_ = true;
          break;
        case MPV_END_FILE_REASON_REDIRECT:
          // The address was a playlist; mpv plays its first entry in its place.
          noteListEntries(end);
          if (end.playlist_insert_num_entries > 0) {
            currentEntryId_ = end.playlist_insert_id;
            fileLoaded_ = false;
            playbackRestarted_ = false;
          } else {
            markFailed();
          }
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

void MpvMediaPlayer::noteListEntries(const mpv_event_end_file& end) {
  const auto source = listSources_.find(end.playlist_entry_id);
  if (source == listSources_.end() || end.playlist_insert_num_entries <= 0) return;
  // Inserted entries have consecutive ids.
  listEntries_.push_back({end.playlist_insert_id, end.playlist_insert_num_entries, source->second});
}

std::optional<ListAddressRule::ListSource> MpvMediaPlayer::listSourceOfEntry(std::int64_t entry) const {
  for (const auto& entries : listEntries_) {
    if (entry >= entries.first && entry - entries.first < entries.count) return entries.source;
  }
  return std::nullopt;
}

void MpvMediaPlayer::checkEntryBeforeLoading(std::uint64_t hook) {
  const std::optional<std::int64_t> entry = startedEntryId_;
  // The item itself was checked when it was given.
  if (entry && entry == loadedEntryId_) {
    mpv_hook_continue(handle_.get(), hook);
    return;
  }
  const std::optional<ListAddressRule::ListSource> source =
      entry ? listSourceOfEntry(*entry) : std::optional<ListAddressRule::ListSource>();
  const std::optional<std::string> address = stringProperty("stream-open-filename");
  if (!source || !address) {
    finishEntryCheck(hook, std::nullopt, std::nullopt);
    return;
  }
  // The test of a local file asks the disk, so it runs on a worker; mpv
  // waits for the answer, the main loop does not.
  Scheduler::main().runInBackground(
      [address = *address, source = *source] { return ListAddressRule::playerTarget(address, source); },
      [this, alive = lifetime_.token(), hook, entry](std::optional<std::string> target) {
        if (alive) finishEntryCheck(hook, entry, std::move(target));
      });
}

void MpvMediaPlayer::finishEntryCheck(std::uint64_t hook, std::optional<std::int64_t> entry,
                                      std::optional<std::string> target) {
  // mpv starts another entry only once it is done with this one: the answer
  // has nothing left to decide, and must not change what that entry opens.
  if (entry != startedEntryId_) {
    mpv_hook_continue(handle_.get(), hook);
    return;
  }
  if (target && entry) {
    // A list this entry turns out to be counts as read from where it is.
    listSources_[*entry] =
        target->starts_with('/') ? ListAddressRule::ListSource::localFile : ListAddressRule::ListSource::web;
  }
  // An empty address opens nothing, so the entry fails as one that cannot be
  // read; an allowed one opens as tested, a local file by its plain path.
  mpv_set_property_string(handle_.get(), "stream-open-filename", target ? target->c_str() : "");
  mpv_hook_continue(handle_.get(), hook);
}

void MpvMediaPlayer::handlePropertyChange(std::uint64_t id, const mpv_event_property& property) {
  switch (static_cast<Observed>(id)) {
    case Observed::pause:
      statusChangePending_ = true;
      break;
    case Observed::coreIdle:
      // Unavailable only while mpv has nothing to play, which is idle too.
      coreIdle_ = property.format != MPV_FORMAT_FLAG || flagValue(property);
      statusChangePending_ = true;
      break;
    case Observed::pausedForCache:
      pausedForCache_ = flagValue(property);
      statusChangePending_ = true;
      bufferingChangePending_ = true;
      break;
    case Observed::timePosition:
      timePosition_ = doubleValue(property);
      break;
    case Observed::duration:
      duration_ = doubleValue(property);
      break;
    case Observed::seekable:
      seekable_ = flagValue(property);
      break;
    case Observed::videoParams:
      if (property.format == MPV_FORMAT_NODE) {
        const MpvNode params(static_cast<const mpv_node*>(property.data));
        displaySize_ = {pixelCount(params["dw"]), pixelCount(params["dh"])};
      } else {
        displaySize_ = {};
      }
      break;
    case Observed::eofReached:
      eofReached_ = flagValue(property);
      statusChangePending_ = true;
      break;
  }
}

void MpvMediaPlayer::grabFrame(FrameCompletion completion) {
  const PresentationSize size = presentationSize();
  if (size.width <= 0 || size.height <= 0 || lastGrabPosition_ == timePosition_) {
    answerLater(std::move(completion), std::nullopt);
    return;
  }
  char name[] = "screenshot-raw";
  char flags[] = "video";
  mpv_node words[2];
  words[0].format = MPV_FORMAT_STRING;
  words[0].u.string = name;
  words[1].format = MPV_FORMAT_STRING;
  words[1].u.string = flags;
  mpv_node_list list{2, words, nullptr};
  mpv_node command;
  command.format = MPV_FORMAT_NODE_ARRAY;
  command.u.list = &list;
  const std::uint64_t id = nextGrabId_++;
  if (mpv_command_node_async(handle_.get(), id, &command) < 0) {
    answerLater(std::move(completion), std::nullopt);
    return;
  }
  lastGrabPosition_ = timePosition_;
  pendingGrabs_.emplace(id, PendingGrab{std::move(completion), currentEntryId_, timePosition_});
}

void MpvMediaPlayer::handleGrabReply(std::uint64_t id, int error, const mpv_node& result) {
  const auto found = pendingGrabs_.find(id);
  if (found == pendingGrabs_.end()) return;
  PendingGrab grab = std::move(found->second);
  pendingGrabs_.erase(found);
  // A picture of an item replaced meanwhile is no picture of this one.
  std::optional<VideoFrame> frame;
  if (error >= 0 && grab.entryId == currentEntryId_) frame = frameFromScreenshot(MpvNode(&result));
  // A failed grab has not looked at the picture; the next one may try again.
  if (!frame && lastGrabPosition_ == grab.position) lastGrabPosition_.reset();
  answerLater(std::move(grab.completion), std::move(frame));
}

void MpvMediaPlayer::emitPendingSignals() {
  const bool timeJumped = std::exchange(timeJumpPending_, false);
  const bool bufferingChanged = std::exchange(bufferingChangePending_, false);
  const bool statusChanged = std::exchange(statusChangePending_, false);
  // A handler may destroy the player; the token outlives it and tells.
  const Lifetime::Token alive = lifetime_.token();
  if (timeJumped) {
    timeJumped_.emit();
    if (!alive) return;
  }
  if (bufferingChanged) {
    bufferingChanged_.emit();
    if (!alive) return;
  }
  if (statusChanged) timeControlStatusChanged_.emit();
}

void MpvMediaPlayer::setPauseProperty(bool paused) {
  int flag = paused ? 1 : 0;
  mpv_set_property(handle_.get(), "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvMediaPlayer::stopPlayback() {
  const char* command[] = {"stop", nullptr};
  mpv_command(handle_.get(), command);
}

void MpvMediaPlayer::resetItem() {
  failed_ = false;
  // Entries of an earlier item that mpv still starts fail their check.
  loadedEntryId_.reset();
  listSources_.clear();
  listEntries_.clear();
  lastGrabPosition_.reset();
  currentEntryId_.reset();
  fileLoaded_ = false;
  playbackRestarted_ = false;
  endOfFile_ = false;
  timeJumpPending_ = true;
  statusChangePending_ = true;
  scheduleSignals();
}

void MpvMediaPlayer::markFailed() {
  failed_ = true;
  statusChangePending_ = true;
}

void MpvMediaPlayer::replaceCurrentItem(const Url& url) {
  const bool hadEntry = currentEntryId_.has_value();
  resetItem();
  hasItem_ = true;

  // Other schemes would reach mpv's own protocols (lavfi graphs, edit lists,
  // arbitrary ffmpeg protocols), which no address from outside may drive.
  std::optional<std::string> target;
  if (url.isWebURL()) {
    target = webAddress(url);
  } else if (url.isFileURL()) {
    // A decoded absolute path starts with "/", so mpv can never read it as a protocol.
    target = url.filePath();
  }
  if (!target) {
    if (hadEntry) stopPlayback();
    markFailed();
    return;
  }

  // pause is a player-wide property that a new file inherits; make sure it is
  // the one asked for before the file starts.
  setPauseProperty(pauseRequested_);
  const char* command[] = {"loadfile", target->c_str(), "replace", nullptr};
  MpvNodeOwner result;
  if (mpv_command_ret(handle_.get(), command, result.out()) < 0) {
    markFailed();
    return;
  }
  currentEntryId_ = result.view()["playlist_entry_id"].integer();
  loadedEntryId_ = currentEntryId_;
  if (currentEntryId_) {
    listSources_[*currentEntryId_] =
        url.isWebURL() ? ListAddressRule::ListSource::web : ListAddressRule::ListSource::localFile;
  }
  // Without an id no event could be matched to this item.
  if (!currentEntryId_) markFailed();
}

void MpvMediaPlayer::removeCurrentItem() {
  if (currentEntryId_) stopPlayback();
  resetItem();
  hasItem_ = false;
}

void MpvMediaPlayer::play() {
  pauseRequested_ = false;
  setPauseProperty(false);
  statusChangePending_ = true;
  scheduleSignals();
}

void MpvMediaPlayer::pause() {
  pauseRequested_ = true;
  setPauseProperty(true);
  statusChangePending_ = true;
  scheduleSignals();
}

bool MpvMediaPlayer::ended() const {
  return endOfFile_ || (fileLoaded_ && eofReached_);
}

double MpvMediaPlayer::rate() const {
  return hasItem_ && !failed_ && !ended() && !pauseRequested_ ? 1.0 : 0.0;
}

MediaPlayer::TimeControlStatus MpvMediaPlayer::timeControlStatus() const {
  if (rate() == 0) return TimeControlStatus::paused;
  // Until the first frames are decoded the item is still opening.
  if (!playbackRestarted_ || coreIdle_ || pausedForCache_) return TimeControlStatus::waitingToPlay;
  return TimeControlStatus::playing;
}

double MpvMediaPlayer::currentTime() const {
  if (!hasItem_ || failed_ || !fileLoaded_) return 0;
  // mpv stops at the start of the last picture, or where the sound ran out:
  // an item played out stands at its end.
  if (ended() && duration() > 0) return duration();
  return timePosition_;
}

double MpvMediaPlayer::duration() const {
  if (!hasItem_ || failed_ || !fileLoaded_ || !seekable_) return 0;
  return std::isfinite(duration_) && duration_ > 0 ? duration_ : 0;
}

MediaPlayer::PresentationSize MpvMediaPlayer::presentationSize() const {
  return hasItem_ && !failed_ && fileLoaded_ ? displaySize_ : PresentationSize{};
}

void MpvMediaPlayer::seek(double seconds) {
  if (!currentEntryId_ || failed_ || !std::isfinite(seconds)) return;
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text - 1, std::max(seconds, 0.0));
  if (error != std::errc{}) return;
  *end = '\0';
  const char* command[] = {"seek", text, "absolute+exact", nullptr};
  mpv_command(handle_.get(), command);
}

void MpvMediaPlayer::setVolume(float volume) {
  double percent = std::clamp(static_cast<double>(volume), 0.0, 1.0) * 100;
  mpv_set_property(handle_.get(), "volume", MPV_FORMAT_DOUBLE, &percent);
}

void MpvMediaPlayer::setMuted(bool muted) {
  int flag = muted ? 1 : 0;
  mpv_set_property(handle_.get(), "mute", MPV_FORMAT_FLAG, &flag);
}

std::unique_ptr<MpvRenderContext> MpvMediaPlayer::createRenderContext(MpvRenderContext::GetProcAddress getProcAddress,
                                                                      std::function<void()> onUpdate) {
  // Nothing asks for hardware decoding, so mpv need not probe the GPU
  // interops when a context is made (that probe prints and takes time).
  mpv_set_property_string(handle_.get(), "gpu-hwdec-interop", "no");
  return MpvRenderContext::create(handle_.get(), getProcAddress, std::move(onUpdate));
}

std::unique_ptr<MpvSoftwareRenderContext> MpvMediaPlayer::createSoftwareRenderContext(std::function<void()> onUpdate) {
  return MpvSoftwareRenderContext::create(handle_.get(), std::move(onUpdate));
}

void MpvMediaPlayer::restoreVideoTrack() {
  if (!hasItem_) return;
  const std::optional<std::string> selected = stringProperty("vid");
  if (selected && *selected != "no") return;
  MpvNodeOwner tracks;
  if (mpv_get_property(handle_.get(), "track-list", MPV_FORMAT_NODE, tracks.out()) < 0) return;
  // The first video track that is not a cover picture.
  std::int64_t found = 0;
  for (const MpvNode track : tracks.view().items()) {
    if (track["type"].string() == "video" && track["albumart"].flag() != true) {
      found = track["id"].integer().value_or(0);
      if (found != 0) break;
    }
  }
  if (found > 0) mpv_set_property(handle_.get(), "vid", MPV_FORMAT_INT64, &found);
}

void MpvMediaPlayer::setPanscan(double panscan) { setPlacementProperty("panscan", panscan); }

void MpvMediaPlayer::setVideoZoom(double zoom) { setPlacementProperty("video-zoom", zoom); }

void MpvMediaPlayer::setVideoPanX(double share) { setPlacementProperty("video-pan-x", share); }

void MpvMediaPlayer::setVideoPanY(double share) { setPlacementProperty("video-pan-y", share); }

void MpvMediaPlayer::setPlacementProperty(const char* name, double value) {
  // Never waited for: mpv applies a placement on its video-output thread,
  // which may itself be waiting for the main thread to draw the pending
  // frame (it gives up after 200 ms and drops the frame). Requests are
  // applied in the order they are made; the replies carry nothing we need.
  mpv_set_property_async(handle_.get(), 0, name, MPV_FORMAT_DOUBLE, &value);
}

std::optional<double> MpvMediaPlayer::doubleProperty(const char* name) const {
  double value = 0;
  if (mpv_get_property(handle_.get(), name, MPV_FORMAT_DOUBLE, &value) < 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> MpvMediaPlayer::integerProperty(const char* name) const {
  std::int64_t value = 0;
  if (mpv_get_property(handle_.get(), name, MPV_FORMAT_INT64, &value) < 0) return std::nullopt;
  return value;
}

std::optional<bool> MpvMediaPlayer::flagProperty(const char* name) const {
  int value = 0;
  if (mpv_get_property(handle_.get(), name, MPV_FORMAT_FLAG, &value) < 0) return std::nullopt;
  return value != 0;
}

std::optional<std::string> MpvMediaPlayer::stringProperty(const char* name) const {
  const std::unique_ptr<char, MpvFree> text(mpv_get_property_string(handle_.get(), name));
  if (!text) return std::nullopt;
  return std::string(text.get());
}
