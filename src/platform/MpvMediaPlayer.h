#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/ListAddressRule.h"
#include "platform/MainLoopWakeup.h"
#include "platform/MediaPlayer.h"
#include "platform/MpvRenderContext.h"
#include "platform/MpvSoftwareRenderContext.h"
#include "platform/VideoFrame.h"

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
struct mpv_event_end_file;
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

  // Lets mpv draw this player's picture (with the "libmpv" video output)
  // through the GL context current on the main thread now; nothing when mpv
  // cannot draw with it. `onUpdate` runs on the main loop each time mpv has
  // something new for the context (see MpvRenderContext::takeUpdate), never
  // inside this call. The render context must be freed before the player.
  std::unique_ptr<MpvRenderContext> createRenderContext(MpvRenderContext::GetProcAddress getProcAddress,
                                                        std::function<void()> onUpdate);
  // Lets mpv draw this player's picture (with the "libmpv" video output) into
  // memory on the CPU, with no GL context; any time, before a window too.
  // Nothing when mpv cannot. `onUpdate` as for createRenderContext. At most one
  // render context of either kind at a time; it must be freed before the player.
  std::unique_ptr<MpvSoftwareRenderContext> createSoftwareRenderContext(std::function<void()> onUpdate);
  // mpv drops the video track of an item whose picture starts (or goes on)
  // while no render context exists. This selects the item's first video
  // track that is no cover picture again when none is selected, so a new
  // render context shows the picture.
  void restoreVideoTrack();

  // Where mpv places the picture in what it draws: panscan 0 fits it inside
  // with bars, 1 fills, cut at two edges; the picture is scaled by 2^zoom
  // about that place and moved by shares of its scaled width and height.
  // Never waited for, and applied in the order asked.
  void setPanscan(double panscan);
  void setVideoZoom(double zoom);
  void setVideoPanX(double share);
  void setVideoPanY(double share);

  // mpv's own value of a property, read back by name, for tests and
  // benchmarks that check what reached mpv (playback reads the mirrored
  // state above). Nothing when mpv has no such property, no value for it now,
  // or none of that type. Views never use these.
  std::optional<double> doubleProperty(const char* name) const;
  std::optional<std::int64_t> integerProperty(const char* name) const;
  std::optional<bool> flagProperty(const char* name) const;
  std::optional<std::string> stringProperty(const char* name) const;

private:
  void setOption(const char* name, const std::string& value);
  void observeProperties();
  void drainEvents();
  void handleEvent(const mpv_event& event);
  void handlePropertyChange(std::uint64_t id, const mpv_event_property& property);
  void handleGrabReply(std::uint64_t id, int error, const mpv_node& result);
  // mpv's playlist entries that a list put in place of another entry are
  // opened only where ListAddressRule lets that list lead.
  void noteListEntries(const mpv_event_end_file& end);
  std::optional<ListAddressRule::ListSource> listSourceOfEntry(std::int64_t entry) const;
  void checkEntryBeforeLoading(std::uint64_t hook);
  void finishEntryCheck(std::uint64_t hook, std::optional<std::int64_t> entry, std::optional<std::string> target);
  void emitPendingSignals();
  void setPauseProperty(bool paused);
  void setPlacementProperty(const char* name, double value);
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
  // mpv's wakeup callback comes on mpv's thread; it drains events on the main
  // loop, and a drain still pending after the player went does nothing.
  MainLoopWakeup wakeup_{[this] { drainEvents(); }};
  // Tells a drain whether a signal handler destroyed the player.
  Lifetime lifetime_;

  // The item as the wrapper sees it.
  bool hasItem_ = false;
  bool failed_ = false;
  bool pauseRequested_ = false;
  // mpv's playlist entry of the current item; events about others are stale.
  std::optional<std::int64_t> currentEntryId_;
  // The entry mpv started last; file-loaded events carry no id of their own.
  std::optional<std::int64_t> startedEntryId_;
  // The entry of the address given to replaceCurrentItem, already checked.
  std::optional<std::int64_t> loadedEntryId_;
  // What a list counts as read from, by the entry that may turn out to be one.
  std::map<std::int64_t, ListAddressRule::ListSource> listSources_;
  // The entries lists put in mpv's playlist for this item, with their list's source.
  struct ListEntries {
    std::int64_t first = 0;
    std::int64_t count = 0;
    ListAddressRule::ListSource source = ListAddressRule::ListSource::web;
  };
  std::vector<ListEntries> listEntries_;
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
