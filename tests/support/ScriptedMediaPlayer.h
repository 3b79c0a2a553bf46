#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/MediaPlayer.h"

// A media player whose state the test sets: the model's timing rules (0.25 s
// updates, the 450 ms buffering indicator) are checked with it on a manual
// clock, where a real player cannot be made to wait on cue.
class ScriptedMediaPlayer final : public MediaPlayer {
public:
  void replaceCurrentItem(const Url& url) override {
    item = url;
    failed = false;
    time = 0;
    ++loads;
  }
  void removeCurrentItem() override { item.reset(); }
  bool hasCurrentItem() const override { return item.has_value(); }
  bool currentItemFailed() const override { return failed; }
  void play() override { playRequested = true; }
  void pause() override { playRequested = false; }
  double rate() const override { return item && !failed && playRequested ? 1.0 : 0.0; }
  TimeControlStatus timeControlStatus() const override {
    if (rate() == 0) return TimeControlStatus::paused;
    return waiting ? TimeControlStatus::waitingToPlay : TimeControlStatus::playing;
  }
  double currentTime() const override { return time; }
  double duration() const override { return length; }
  PresentationSize presentationSize() const override { return size; }
  void seek(double seconds) override { seeks.push_back(seconds); }
  void setVolume(float value) override { playerVolume = value; }
  void setMuted(bool value) override { muted = value; }

  // Changes the waiting state and tells the observers, as a real player does.
  void setWaiting(bool value) {
    waiting = value;
    timeControlStatusChanged_.emit();
  }
  void fail() {
    failed = true;
    timeControlStatusChanged_.emit();
  }

  std::optional<Url> item;
  bool failed = false;
  bool playRequested = false;
  bool waiting = false;
  double time = 0;
  double length = 0;
  PresentationSize size;
  std::vector<double> seeks;
  float playerVolume = 1;
  bool muted = false;
  int loads = 0;
};
