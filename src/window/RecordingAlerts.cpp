/*
 * Describes each alert as three callbacks: whether it is due, how to show it and how to take it
 * down. Both alerts go through present() and share one alert_, so dismiss() serves either. A
 * response clears the recorder value that made the alert due.
 */
#include "window/RecordingAlerts.h"

#include <utility>

#include "platform/Scheduler.h"

RecordingAlerts::RecordingAlerts(Gtk::Window& parent, PlayerRecordingController& recorder)
    : parent_(parent), recorder_(recorder) {}

// The callbacks given to alert_ capture this, so the alert is taken down while the members still
// exist.
RecordingAlerts::~RecordingAlerts() { dismiss(); }

ModalPresenter::Modal RecordingAlerts::errorAlert() {
  return {
      [this] { return recorder_.errorMessage->has_value(); },
      [this](std::function<void()> closed) {
        present("Recording Error", recorder_.errorMessage->value_or("Unknown recording error."),
                {{"OK", Gtk::ResponseType::OK}}, [this](int) { recorder_.errorMessage.set(std::nullopt); },
                std::move(closed));
      },
      [this] { dismiss(); },
  };
}

ModalPresenter::Modal RecordingAlerts::savedAlert() {
  return {
      [this] { return recorder_.lastSavedURL->has_value(); },
      [this](std::function<void()> closed) {
        const auto& saved = recorder_.lastSavedURL.get();
        // "OK" has the cancel role: Escape is OK.
        present("Recording Saved", saved ? saved->string() : std::string("The MP4 recording was saved."),
                {{"Show in Folder", showInFolderResponse}, {"OK", Gtk::ResponseType::CANCEL}},
                [this](int response) {
                  // The file is read before the value is cleared below; any response other than
                  // showInFolderResponse just clears it.
                  const auto file = recorder_.lastSavedURL.get();
                  if (response == showInFolderResponse && file) revealer_.revealFile(*file);
                  recorder_.lastSavedURL.set(std::nullopt);
                },
                std::move(closed));
      },
      [this] { dismiss(); },
  };
}

// `buttons` must not be empty, because its last entry is read as the default response.
void RecordingAlerts::present(const char* title, const std::string& message,
                              const std::vector<Alert::Button>& buttons, Respond respond,
                              std::function<void()> closed) {
  // The last button answers Return.
  alert_.present(parent_, {Gtk::MessageType::INFO, title, message, buttons, buttons.back().response},
                 [respond = std::move(respond), closed = std::move(closed)](int response) {
                   // The value is cleared first, so a condition checked from closed() on no longer
                   // finds this alert due.
                   respond(response);
                   closed();
                 });
}

void RecordingAlerts::dismiss() { alert_.dismiss(); }
