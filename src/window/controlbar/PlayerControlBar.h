#pragma once

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/separator.h>

#include "platform/MediaPlayer.h"
#include "platform/ScopedConnection.h"
#include "playback/PlayerModel.h"
#include "playback/SeekSliderState.h"
#include "recording/PlayerRecordingController.h"
#include "window/controlbar/ControlBarLayoutManager.h"
#include "window/controlbar/PlayerControlBarHost.h"
#include "window/controlbar/PlayerControlButton.h"
#include "window/controlbar/PictureFramePacer.h"
#include "window/controlbar/PortraitModeMenu.h"
#include "window/controlbar/RecordingButton.h"

// The one-line strip of transport controls under the video, 34 px tall:
// skip back, play/pause, stop, skip forward, the sidebar switch, the elapsed
// time, the seek slider, the remaining time, mute, volume, the recording
// control, the display-mode menu and full screen. It shows the model's
// published state and calls the model's transport; the seek slider alone
// seeks the native player directly, exactly, once at the end of each drag.
//
// Given room, the items are 7 px apart and the times and the volume slider at
// their full widths; in a narrow window the gaps, the times and the volume
// slider give way together, so that the seek slider keeps a usable track
// down to the narrowest player column.
//
// Each bar keeps its own seek state, so the bar under the video and the one
// over a full-screen picture never disturb each other. No control but the
// recording one is ever insensitive. Buttons never take the keyboard focus on
// a click and the sliders never take it at all, so Space and the arrows keep
// reaching the player keys.
//
// `model`, `player` (the model's native player), `host` and `recorder` must
// outlive the bar. Main thread only.
class PlayerControlBar final : public Gtk::Box {
public:
  static constexpr int height = 34;
  static constexpr int gap = 7;
  static constexpr int leastGap = 3;
  // 100 px of track inside the slider's padding.
  static constexpr int leastSeekSliderWidth = 108;
  static constexpr int leastVolumeSliderWidth = 50;

  PlayerControlBar(PlayerModel& model, MediaPlayer& player, PlayerControlBarHost& host,
                   PlayerRecordingController& recorder);
  ~PlayerControlBar() override;

  // The controls, for the window's own tests.
  PlayerControlButton& skipBackButton() { return skipBack_; }
  PlayerControlButton& playPauseButton() { return playPause_; }
  PlayerControlButton& stopButton() { return stop_; }
  PlayerControlButton& skipForwardButton() { return skipForward_; }
  PlayerControlButton& sidebarButton() { return sidebar_; }
  Gtk::Label& elapsedLabel() { return elapsed_; }
  Gtk::Scale& seekSlider() { return seekSlider_; }
  Gtk::Label& remainingLabel() { return remaining_; }
  PlayerControlButton& muteButton() { return mute_; }
  Gtk::Scale& volumeSlider() { return volumeSlider_; }
  RecordingButton& recordingButton() { return recordingButton_; }
  PortraitModeMenu& portraitModeMenu() { return portraitModeMenu_; }
  PlayerControlButton& fullScreenButton() { return fullScreen_; }
  const SeekSliderState& seekState() const { return seekState_; }

  // Moves the times and the knob with the picture's frames, so that the
  // window is drawn once per frame of a playing video. `frames` is emitted
  // as each new frame is about to be drawn and must outlive the bar.
  void paceWith(sigc::signal<void()>& frames) { pacer_.follow(frames); }

private:
  void setUpSlider(Gtk::Scale& slider);
  void bindModel();
  bool seekSliderEvent(const Glib::RefPtr<const Gdk::Event>& event);
  void showTimes();
  void showSeekPosition();
  void toggleFullScreen();

  PlayerModel& model_;
  MediaPlayer& player_;
  PlayerControlBarHost& host_;

  PlayerControlButton skipBack_;
  PlayerControlButton playPause_;
  PlayerControlButton stop_;
  PlayerControlButton skipForward_;
  Gtk::Separator separator_;
  PlayerControlButton sidebar_;
  Gtk::Label elapsed_;
  Gtk::Scale seekSlider_;
  Gtk::Label remaining_;
  PlayerControlButton mute_;
  Gtk::Scale volumeSlider_;
  RecordingButton recordingButton_;
  PortraitModeMenu portraitModeMenu_;
  PlayerControlButton fullScreen_;
  // In place of the box's own layout, whose spacing the bar does not use.
  Glib::RefPtr<ControlBarLayoutManager> layout_;

  SeekSliderState seekState_;
  // Blocked while the bar moves a slider to the model's value, so that only
  // the user's own changes reach the model and the seek state.
  sigc::connection seekMoved_;
  sigc::connection volumeMoved_;
  PictureFramePacer pacer_;
  // Last: dropped first, before the widgets their handlers touch.
  std::vector<ScopedConnection> bindings_;
};
