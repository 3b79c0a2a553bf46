#pragma once

#include <memory>

#include <sigc++/sigc++.h>

#include "platform/Url.h"

// The one native media player of the process, as the playback model sees it.
// All calls and signals are on the main thread.
class MediaPlayer {
public:
  // What the player is doing with its item.
  enum class TimeControlStatus { paused, waitingToPlay, playing };

  struct PresentationSize {
    int width = 0;
    int height = 0;
    bool operator==(const PresentationSize&) const = default;
  };

  virtual ~MediaPlayer() = default;

  // Replaces the current item with `url` (http, https or file only; anything
  // else becomes an item that fails at once) and keeps the pause state.
  virtual void replaceCurrentItem(const Url& url) = 0;
  // Removes the current item.
  virtual void removeCurrentItem() = 0;
  virtual bool hasCurrentItem() const = 0;
  // Whether the current item failed to load (unreachable, unsupported data).
  virtual bool currentItemFailed() const = 0;

  virtual void play() = 0;
  virtual void pause() = 0;
  // Above 0 while playback is asked for and the item has not failed or ended.
  virtual double rate() const = 0;
  virtual TimeControlStatus timeControlStatus() const = 0;

  // Seconds; 0 when unknown.
  virtual double currentTime() const = 0;
  // Seconds; 0 unless the length is finite and the item is seekable (a live
  // stream reports 0).
  virtual double duration() const = 0;
  // The picture's display size; 0 × 0 for audio or before the first frame.
  virtual PresentationSize presentationSize() const = 0;

  // Seeks exactly, with no tolerance either side.
  virtual void seek(double seconds) = 0;
  // 0 to 1.
  virtual void setVolume(float volume) = 0;
  virtual void setMuted(bool muted) = 0;

  // Emitted when the time control status may have changed (play, pause, a
  // stall, an item that failed or ended).
  sigc::signal<void()>& signalTimeControlStatusChanged() { return timeControlStatusChanged_; }
  // Emitted when the position jumps (a seek, a new item) rather than runs on.
  sigc::signal<void()>& signalTimeJumped() { return timeJumped_; }
  // Emitted when the buffer runs empty or fills up enough to keep playing.
  sigc::signal<void()>& signalBufferingChanged() { return bufferingChanged_; }

protected:
  sigc::signal<void()> timeControlStatusChanged_;
  sigc::signal<void()> timeJumped_;
  sigc::signal<void()> bufferingChanged_;
};
