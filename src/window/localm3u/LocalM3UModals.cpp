/*
 * Describes each modal to the presenter as three callbacks: whether the state wants it, how to
 * show it, and how to take it down. The sheets share sheet_ and the alerts share alert_, so there
 * is at most one of each kind, and every dismiss callback acts on whichever one is up. When the
 * user closes a modal, the state hears the answer first and the presenter's `closed` runs after
 * it, so a presenter that asks again finds the value already cleared.
 */
#include "window/localm3u/LocalM3UModals.h"

#include <utility>

#include "platform/Scheduler.h"
#include "window/localm3u/LocalM3UExporter.h"
#include "window/localm3u/LocalM3UTexts.h"

namespace {
// GTK's predefined responses are negative, so a positive value can't be mistaken for CANCEL or for
// the window being closed.
constexpr int confirmResponse = 1;
}  // namespace

LocalM3UModals::LocalM3UModals(Gtk::Window& parent, MainWindowState& state) : parent_(parent), state_(state) {}

LocalM3UModals::~LocalM3UModals() {
  dismissSheet();
  dismissAlert();
}

ModalPresenter::Modal LocalM3UModals::addSheet() {
  return {
      [this] { return state_.isAddingNewLocalEntry.get(); },
      [this](std::function<void()> closed) {
        presentSheet(
            std::nullopt, [this](const LocalM3UItem& item) { state_.addLocalEntry(item); },
            [this] { state_.addSheetClosed(); }, std::move(closed));
      },
      [this] { dismissSheet(); },
  };
}

ModalPresenter::Modal LocalM3UModals::editSheet() {
  return {
      [this] { return state_.editingLocalEntry->has_value(); },
      [this](std::function<void()> closed) {
        // The optional is dereferenced unchecked, so this may run only while the first callback
        // returns true. The copy keeps the sheet independent of later changes to the state's
        // value.
        const PlaylistEntry entry = *state_.editingLocalEntry.get();
        // The form's values carry no id, so the save handler keeps the entry's own and the edit
        // lands on the same saved link.
        presentSheet(
            entry, [this, id = entry.id](const LocalM3UItem& item) { state_.editLocalEntry(id, item); },
            [this] { state_.editSheetClosed(); }, std::move(closed));
      },
      [this] { dismissSheet(); },
  };
}

ModalPresenter::Modal LocalM3UModals::clearAlert() {
  return {
      [this] { return state_.confirmingLocalClear.get(); },
      [this](std::function<void()> closed) {
        presentAlert(Gtk::MessageType::WARNING, LocalM3UTexts::clearAlertTitle, LocalM3UTexts::clearAlertMessage,
                     {{LocalM3UTexts::cancel, Gtk::ResponseType::CANCEL},
                      {LocalM3UTexts::clearAlertConfirm, confirmResponse, true}},
                     [this](int response) {
                       // Only the confirm button leads to clearing; every other response, closing
                       // the alert included, takes the cancel path.
                       if (response == confirmResponse) {
                         state_.confirmClearLocalEntries();
                       } else {
                         state_.cancelClearLocalEntries();
                       }
                     },
                     std::move(closed));
      },
      [this] { dismissAlert(); },
  };
}

ModalPresenter::Modal LocalM3UModals::deleteAlert() {
  return {
      [this] { return state_.deletingLocalEntry->has_value(); },
      [this](std::function<void()> closed) {
        const auto texts = LocalM3UTexts::deleteAlertTexts(state_.deletingLocalEntry.get());
        presentAlert(Gtk::MessageType::WARNING, texts.title, texts.message,
                     {{LocalM3UTexts::cancel, Gtk::ResponseType::CANCEL},
                      {LocalM3UTexts::deleteAlertConfirm, confirmResponse, true}},
                     [this](int response) {
                       if (response == confirmResponse) {
                         state_.confirmDeleteLocalEntry();
                       } else {
                         state_.cancelDeleteLocalEntry();
                       }
                     },
                     std::move(closed));
      },
      [this] { dismissAlert(); },
  };
}

ModalPresenter::Modal LocalM3UModals::exportReplaceAlert() {
  return {
      [this] { return state_.confirmingExportReplacement->has_value(); },
      [this](std::function<void()> closed) {
        // Needs a pending path, as the dereference is unchecked. Only the last path component is
        // shown: "/tmp/lists/tv.m3u" appears as "tv.m3u".
        const auto texts =
            LocalM3UTexts::replaceFileAlertTexts(state_.confirmingExportReplacement.get()->filename().string());
        presentAlert(Gtk::MessageType::WARNING, texts.title, texts.message,
                     {{LocalM3UTexts::cancel, Gtk::ResponseType::CANCEL},
                      {LocalM3UTexts::replaceFileConfirm, confirmResponse, true}},
                     [this](int response) {
                       if (response == confirmResponse) {
                         state_.confirmExportReplacement();
                       } else {
                         state_.cancelExportReplacement();
                       }
                     },
                     std::move(closed));
      },
      [this] { dismissAlert(); },
  };
}

ModalPresenter::Modal LocalM3UModals::exportFailureAlert() {
  return {
      [this] { return state_.exportFailureMessage->has_value(); },
      [this](std::function<void()> closed) {
        // There is nothing to choose here, so the response is ignored and any answer clears the
        // message.
        presentAlert(Gtk::MessageType::WARNING, LocalM3UExporter::failureAlertTitle,
                     state_.exportFailureMessage->value_or(""), {{"OK", Gtk::ResponseType::OK}},
                     [this](int) { state_.dismissExportFailure(); }, std::move(closed));
      },
      [this] { dismissAlert(); },
  };
}

void LocalM3UModals::presentSheet(const std::optional<PlaylistEntry>& entry, LocalM3UItemEditView::SaveAction onSave,
                                  std::function<void()> onClose, std::function<void()> closed) {
  // sheet_ holds a single sheet, so one still up is hidden and released before the next is built.
  dismissSheet();
  sheet_ = std::make_unique<LocalM3UItemEditView>(
      parent_, entry, std::move(onSave),
      [this, onClose = std::move(onClose), closed = std::move(closed)] {
        // Copies: the sheet, which holds this handler, goes in dismissSheet().
        const std::function<void()> cleared = onClose;
        const std::function<void()> done = closed;
        // The old sheet is let go before the two callbacks run. If one of them presents another
        // sheet, sheet_ then holds the new one, and a dismissal after that point would take down
        // the wrong sheet.
        dismissSheet();
        cleared();
        done();
      },
      logoChooser_);
  sheet_->present();
}

void LocalM3UModals::dismissSheet() {
  // The move below leaves sheet_ null, so a second dismissal, such as the destructor's after a
  // normal close, stops here.
  if (!sheet_) return;
  // The sheet may be inside its own handler: hide it now, free it later.
  std::shared_ptr<LocalM3UItemEditView> sheet(std::move(sheet_));
  sheet->set_visible(false);
  // The empty task exists only to hold the last owning reference; the sheet is destroyed when the
  // scheduler drops the task, after the current handler has returned.
  Scheduler::main().post([sheet] {});
}

// `buttons` must not be empty, and its first element must be the harmless answer, because that
// one's response becomes the default.
void LocalM3UModals::presentAlert(Gtk::MessageType type, const std::string& title, const std::string& message,
                                  const std::vector<Alert::Button>& buttons, Respond respond,
                                  std::function<void()> closed) {
  // Return cancels: a destructive answer is always a deliberate click.
  alert_.present(parent_, {type, title, message, buttons, buttons.front().response},
                 [respond = std::move(respond), closed = std::move(closed)](int response) {
                   respond(response);
                   closed();
                 });
}

void LocalM3UModals::dismissAlert() { alert_.dismiss(); }
