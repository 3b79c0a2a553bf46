#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "platform/DesktopFileRevealer.h"
#include "platform/ScopedConnection.h"
#include "recording/PlayerRecordingController.h"
#include "toolkit/Alert.h"
#include "toolkit/ModalPresenter.h"

// The recorder's two alerts on the main window, as modals for the window's
// ModalPresenter: "Recording Error" while the recorder has an error message,
// "Recording Saved" while it has a saved file. However an alert is closed
// (a button, Escape, the window's close), its value is cleared. The texts
// are shown as plain text, never as markup.
//
// Desktops have no settings pane that grants screen recording, so the error
// alert offers only "OK".
//
// Main thread only. `parent` and `recorder` must outlive the alerts.
class RecordingAlerts {
public:
  RecordingAlerts(Gtk::Window& parent, PlayerRecordingController& recorder);
  ~RecordingAlerts();
  RecordingAlerts(const RecordingAlerts&) = delete;
  RecordingAlerts& operator=(const RecordingAlerts&) = delete;

  ModalPresenter::Modal errorAlert();
  ModalPresenter::Modal savedAlert();

  // The alert on screen, or null.
  Gtk::MessageDialog* shownAlert() { return alert_.shown(); }

  // The response of "Show in Folder" in the saved alert.
  static constexpr int showInFolderResponse = 1;

private:
  using Respond = std::function<void(int response)>;
  void present(const char* title, const std::string& message, const std::vector<Alert::Button>& buttons,
               Respond respond, std::function<void()> closed);
  void dismiss();

  Gtk::Window& parent_;
  PlayerRecordingController& recorder_;
  // "Show in Folder": the file manager over D-Bus, else the folder opened.
  DesktopFileRevealer revealer_;
  Alert alert_;
};
