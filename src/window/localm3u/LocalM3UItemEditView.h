#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "platform/FileChooser.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "playback/PlaylistEntry.h"
#include "window/localm3u/LocalM3UItem.h"
#include "window/localm3u/LocalM3UItemFields.h"
#include "window/localm3u/LocalM3ULogoTile.h"

// The sheet in which the user adds one saved link ("Add M3U8 Link", without
// an entry) or edits one ("Edit M3U8 Link", seeded from the entry): a modal
// window 520 px wide, transient for the main window, with a logo tile, five
// fields, "Choose Logo File…", "Remove Logo" (while the logo field holds
// anything), a red line for the first failed check, "Cancel" and "Save".
//
// Save checks the fields (LocalM3UItemFields::validated); a failure shows its
// message, which stays until the next Save. On success `onSave` receives the
// checked values and the sheet closes. Return in a field triggers neither
// button; Escape, "Cancel" and the window's close button close the sheet
// without saving. The sheet never reads or writes the saved-link store.
//
// Main thread only. `onSave` runs inside the click. Once the sheet has
// closed (it hides at once), `onClose` runs on a later turn of `scheduler`,
// exactly once, whichever way it closed; from then on the caller may destroy
// the sheet. Neither runs once the sheet is destroyed. `parent` must outlive
// the sheet.
class LocalM3UItemEditView final : public Gtk::Window {
public:
  using SaveAction = std::function<void(const LocalM3UItem&)>;
  using CloseAction = std::function<void()>;

  static constexpr int width = 520;

  // `logoChooser` shows "Choose TV Logo"; when null, the sheet uses the
  // toolkit's own panel, above itself.
  LocalM3UItemEditView(Gtk::Window& parent, const std::optional<PlaylistEntry>& entry, SaveAction onSave,
                       CloseAction onClose, FileChooser* logoChooser = nullptr,
                       Scheduler& scheduler = Scheduler::main());
  ~LocalM3UItemEditView() override;

  // The fields as typed now.
  LocalM3UItemFields fields() const;

  // The checks and the save, as the "Save" button runs them.
  void save();
  // Shows the logo panel; a chosen file's address fills the logo field.
  void chooseLogoFile();

  // For tests that drive the sheet as a user would.
  Gtk::Label& titleLabel() { return *title_; }
  LocalM3ULogoTile& logoTile() { return *logoTile_; }
  Gtk::Entry& nameEntry() { return *name_; }
  Gtk::Entry& addressEntry() { return *address_; }
  Gtk::Entry& logoAddressEntry() { return *logoAddress_; }
  Gtk::Entry& countryCodeEntry() { return *countryCode_; }
  Gtk::Entry& categoryEntry() { return *category_; }
  Gtk::Button& chooseLogoButton() { return *chooseLogo_; }
  Gtk::Button& removeLogoButton() { return *removeLogo_; }
  Gtk::Label& errorLabel() { return *error_; }
  Gtk::Button& cancelButton() { return *cancel_; }
  Gtk::Button& saveButton() { return *save_; }

private:
  void buildContent(const LocalM3UItemFields& seed, bool isEdit);
  void finish();

  SaveAction onSave_;
  CloseAction onClose_;
  Scheduler& scheduler_;
  std::unique_ptr<FileChooser> ownLogoChooser_;
  FileChooser* logoChooser_;
  bool closed_ = false;

  // Children of the window, which owns them.
  Gtk::Label* title_ = nullptr;
  LocalM3ULogoTile* logoTile_ = nullptr;
  Gtk::Entry* name_ = nullptr;
  Gtk::Entry* address_ = nullptr;
  Gtk::Entry* logoAddress_ = nullptr;
  Gtk::Entry* countryCode_ = nullptr;
  Gtk::Entry* category_ = nullptr;
  Gtk::Button* chooseLogo_ = nullptr;
  Gtk::Button* removeLogo_ = nullptr;
  Gtk::Label* error_ = nullptr;
  Gtk::Button* cancel_ = nullptr;
  Gtk::Button* save_ = nullptr;

  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
