#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "platform/FileChooser.h"
#include "platform/ScopedConnection.h"
#include "toolkit/Alert.h"
#include "toolkit/ModalPresenter.h"
#include "window/MainWindowState.h"
#include "window/localm3u/LocalM3UItemEditView.h"

// The saved-link panel's modals on the main window, for the window's
// ModalPresenter: the add and edit sheets (LocalM3UItemEditView), the
// clear-all and delete alerts, and the export's two alerts (replacing a file
// and a failed write). Each is wanted while its value of the window's state
// is set, and however it closes (a button, Escape, the window's close) it
// hands the answer to the state, which clears that value. Names are shown as
// plain text, never as markup.
//
// Main thread only. `parent` and `state` must outlive the modals.
class LocalM3UModals {
public:
  LocalM3UModals(Gtk::Window& parent, MainWindowState& state);
  ~LocalM3UModals();
  LocalM3UModals(const LocalM3UModals&) = delete;
  LocalM3UModals& operator=(const LocalM3UModals&) = delete;

  ModalPresenter::Modal addSheet();
  ModalPresenter::Modal editSheet();
  ModalPresenter::Modal clearAlert();
  ModalPresenter::Modal deleteAlert();
  ModalPresenter::Modal exportReplaceAlert();
  ModalPresenter::Modal exportFailureAlert();

  // The sheets' logo panel; null for the toolkit's own. It must outlive the
  // modals.
  void setLogoChooser(FileChooser* chooser) { logoChooser_ = chooser; }

  // What is on screen, or null.
  LocalM3UItemEditView* shownSheet() { return sheet_.get(); }
  Gtk::MessageDialog* shownAlert() { return alert_.shown(); }

private:
  using Respond = std::function<void(int response)>;

  void presentSheet(const std::optional<PlaylistEntry>& entry, LocalM3UItemEditView::SaveAction onSave,
                    std::function<void()> onClose, std::function<void()> closed);
  void dismissSheet();
  void presentAlert(Gtk::MessageType type, const std::string& title, const std::string& message,
                    const std::vector<Alert::Button>& buttons, Respond respond, std::function<void()> closed);
  void dismissAlert();

  Gtk::Window& parent_;
  MainWindowState& state_;
  FileChooser* logoChooser_ = nullptr;
  std::unique_ptr<LocalM3UItemEditView> sheet_;
  Alert alert_;
};
