#pragma once

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "platform/ScopedConnection.h"
#include "recording/PlayerRecordingController.h"
#include "toolkit/PlainPopoverMenu.h"

// The control bar's recording control, following the recorder's state: in
// `idle` a quality menu ("Normal Recording", "HD Recording (1080p)") that
// starts a recording; in `preparing` a small spinner; while recording a Stop
// button. It is insensitive (dimmed, taking no clicks) while the recorder is
// preparing or stopping. Every choice goes through the recorder, which checks
// its state again, so a menu chosen after the state moved on never starts a
// second recording. The recorder must outlive the control. Main thread only.
class RecordingButton final : public Gtk::Stack {
public:
  explicit RecordingButton(PlayerRecordingController& recorder);

  // The page on show: "menu", "preparing" or "stop".
  static constexpr const char* menuPage = "menu";
  static constexpr const char* preparingPage = "preparing";
  static constexpr const char* stopPage = "stop";

  Gtk::MenuButton& qualityMenuButton() { return qualityButton_; }
  PlainPopoverMenu& qualityMenu() { return qualityMenu_; }
  Gtk::Button& stopButton() { return stopButton_; }
  Gtk::Spinner& spinner() { return spinner_; }

private:
  void show(PlayerRecordingState state);
  void releaseFocus();

  PlayerRecordingController& recorder_;
  Gtk::MenuButton qualityButton_;
  Gtk::Image qualityLabel_;
  PlainPopoverMenu qualityMenu_;
  Gtk::Spinner spinner_;
  Gtk::Button stopButton_;
  Gtk::Image stopLabel_;
  ScopedConnection stateBinding_;
};
