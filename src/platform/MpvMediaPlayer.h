#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/MediaPlayer.h"
#include "platform/VideoFrame.h"

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
struct mpv_node;

// The media player backed by libmpv. mpv plays on its own threads; this object
// mirrors what mpv reports into plain state that is read on the main thread,
// and turns mpv's events into the MediaPlayer signals on the default GLib main
// context.
//
// One item at a time: replacing the item ends the previous one. At the end of
// an item the picture stays on its last frame and rate() drops to 0; play()
// does not rewind, it only lifts the pause.
class MpvMediaPlayer final : public MediaPlayer {
public:
  struct Options {
    // mpv's video output: "libmpv" to draw through the render API, "null" for
    // no picture at all.
    std::string videoOutput = "libmpv";
    // mpv's audio output; mpv picks one when unset.
    std::optional<std::string> audioOutput;
  };

  // Throws std::runtime_error when mpv cannot be created or started. (Two
  // constructors rather than a default argument: g++ cannot default a nested
  // struct with member initializers inside its own class.)
  MpvMediaPlayer();
  explicit MpvMediaPlayer(Options options);
  ~MpvMediaPlayer() override;
  MpvMediaPlayer(const MpvMediaPlayer&) = delete;
  MpvMediaPlayer& operator=(const MpvMediaPlayer&) = delete;

  void replaceCurrentItem(const Url& url) override;
  void removeCurrentItem() override;
  bool hasCurrentItem() const override { return hasItem_; }
  bool currentItemFailed() const override { return hasItem_ && failed_; }

  void play() override;
  void pause() override;
  double rate() const override;
  TimeControlStatus timeControlStatus() const override;

  double currentTime() const override;
  double duration() const override;
  PresentationSize presentationSize() const override;

  void seek(double seconds) override;
  void setVolume(float volume) override;
  void setMuted(bool muted) override;

  using FrameCompletion = std::function<void(std::optional<VideoFrame>)>;
  // Copies the picture on show at its decoded size; mpv makes the copy on its
  // own thread, so the main thread never waits. `completion` runs later on the
  // main loop, never inside the call, with the frame, or with nothing when
  // there is no picture (no item, audio only, not decoded yet), when mpv
  // fails, or when the position has not moved since the last grab (a paused
  // picture was already handed out). Grabs still pending when the player goes
  // away answer with nothing.
  void grabFrame(FrameCompletion completion);

  // For the render API and for tests that read mpv's properties back. Owned
  // by this object.
  mpv_handle* handle() const { return handle_.get(); }

private:
  // Reached from mpv's wakeup callback on mpv's thread and from main-loop
  // sources that may outlive the player: the player clears `player` when it
  // goes away, so a late source finds nothing to do.
  struct WakeupState {
    std::atomic<bool> posted{false};
    MpvMediaPlayer* player = nullptr;  // main thread only
  };

  static void onWakeup(void* data);
  static void postDrain(const std::shared_ptr<WakeupState>& state);

  void setOption(const char* name, const std::string& value);
  void observeProperties();
  void drainEvents();
  void handleEvent(const mpv_event& event);
  void handlePropertyChange(std::uint64_t id, const mpv_event_property& property);
  void handleGrabReply(std::uint64_t id, int error, const mpv_node& result);
  void emitPendingSignals();
  void setPauseProperty(bool paused);
  void stopPlayback();
  void resetItem();
  void markFailed();
  void scheduleSignals();
  bool ended() const;
  bool playingRequested() const;

  struct HandleDeleter {
    void operator()(mpv_handle* handle) const;
  };

  std::unique_ptr<mpv_handle, HandleDeleter> handle_;
  std::shared_ptr<WakeupState> wakeupState_;

  // The item as the wrapper sees it.
  bool hasItem_ = false;
  bool failed_ = false;
  bool pauseRequested_ = false;
  // mpv's playlist entry of the current item; events about others are stale.
  std::optional<std::int64_t> currentEntryId_;
  // The entry mpv started last; file-loaded events carry no id of their own.
  std::optional<std::int64_t> startedEntryId_;
  bool fileLoaded_ = false;
  bool playbackRestarted_ = false;
  bool endOfFile_ = false;

  // The last values mpv reported. They may still describe the previous item
  // until mpv catches up, so readers gate them on fileLoaded_.
  bool coreIdle_ = true;
  bool pausedForCache_ = false;
  bool seekable_ = false;
  bool eofReached_ = false;
  double timePosition_ = 0;
  double duration_ = 0;
  PresentationSize displaySize_;

  // Grabs sent to mpv and not answered yet, by reply_userdata.
  struct PendingGrab {
    FrameCompletion completion;
    std::optional<std::int64_t> entryId;
    double position = 0;
  };
  std::map<std::uint64_t, PendingGrab> pendingGrabs_;
  std::uint64_t nextGrabId_ = 1;
  // time-pos of the last grab of this item: the same position again shows the same picture.
  std::optional<double> lastGrabPosition_;

  // Signals owed once the current batch of events is handled.
  bool statusChangePending_ = false;
  bool timeJumpPending_ = false;
  bool bufferingChangePending_ = false;
};
