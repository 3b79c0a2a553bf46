#include "window/RecordingAlerts.h"

#include <utility>

#include <gio/gio.h>
#include <giomm/appinfo.h>
#include <gtkmm/application.h>

#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"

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
                  if (response == showInFolderResponse && file) revealInFileManager(*file);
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

void RecordingAlerts::revealInFileManager(const std::filesystem::path& file) {
  const auto fileUrl = Url::fromFilePath(file.string());
  const auto folderUrl = Url::fromFilePath(file.parent_path().string());
  if (!fileUrl || !folderUrl) return;
  const std::string fileUri = fileUrl->absoluteString();
  const std::string folderUri = folderUrl->absoluteString();
  GApplication* application = g_application_get_default();
  GDBusConnection* bus = application ? g_application_get_dbus_connection(application) : nullptr;
  const auto openFolder = [](const std::string& uri) {
    try {
      Gio::AppInfo::launch_default_for_uri(uri);
    } catch (const Glib::Error&) {
      // Nothing to open it with: the path is in the alert already.
    }
  };
  if (!bus) {
    openFolder(folderUri);
    return;
  }
  const char* uris[] = {fileUri.c_str(), nullptr};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const auto folder = CallbackData<std::string>::take(data);
        GErrorOwner error;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
        if (!reply) {
          try {
            Gio::AppInfo::launch_default_for_uri(*folder);
          } catch (const Glib::Error&) {
            // Nothing to open it with: the path is in the alert already.
          }
        }
      },
      CallbackData<std::string>::pass(folderUri));
}
