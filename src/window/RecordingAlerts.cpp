#include "window/RecordingAlerts.h"

#include <utility>

#include "platform/Scheduler.h"

RecordingAlerts::RecordingAlerts(Gtk::Window& parent, PlayerRecordingController& recorder)
    : parent_(parent), recorder_(recorder) {}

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
                  const auto file = recorder_.lastSavedURL.get();
                  if (response == showInFolderResponse && file) revealer_.revealFile(*file);
                  recorder_.lastSavedURL.set(std::nullopt);
                },
                std::move(closed));
      },
      [this] { dismiss(); },
  };
}

void RecordingAlerts::present(const char* title, const std::string& message, const std::vector<Button>& buttons,
                              Respond respond, std::function<void()> closed) {
  dialog_ = std::make_unique<Gtk::MessageDialog>(parent_, title, false, Gtk::MessageType::INFO,
                                                 Gtk::ButtonsType::NONE, true);
  // The recorder's sentences and file paths are shown as they are.
  dialog_->set_secondary_text(message, false);
  for (const auto& button : buttons) dialog_->add_button(button.title, button.response);
  // The last button answers Return.
  dialog_->set_default_response(buttons.back().response);
  response_ = dialog_->signal_response().connect(
      [this, respond = std::move(respond), closed = std::move(closed)](int response) {
        // Every way out, Escape and the window's close included, ends here.
        // Copies: the dialog and this handler go away in dismiss().
        const std::function<void()> done = closed;
        const Respond act = respond;
        dismiss();
        act(response);
        done();
      });
  dialog_->present();
}

void RecordingAlerts::dismiss() {
  if (!dialog_) return;
  response_ = {};
  // The dialog may be inside its own signal: hide it now, free it later.
  std::shared_ptr<Gtk::MessageDialog> dialog(std::move(dialog_));
  dialog->hide();
  Scheduler::main().post([dialog] {});
}
