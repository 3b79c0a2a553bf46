// The saved-link panel's part of MainWindowState: the import, the sheets and
// alerts it presents, and the export.
#include <system_error>

#include "window/MainWindowState.h"
#include "window/localm3u/LocalM3UTexts.h"
#include "window/localm3u/M3UExportDestination.h"

// Links the panel's filter with the window's search text, country and category. The entries flow
// one way, from the store into the filter; the other three values flow both ways, so a change made
// on either side reaches the other.
void MainWindowState::connectLocalM3U() {
  auto& filter = localM3UFilter_;
  localM3UConnections_.emplace_back(localM3UStore.entries.bind(
      [&filter](const std::vector<PlaylistEntry>& entries) { filter.setList(ImmutableList<PlaylistEntry>(entries)); }));
  // Both sides ignore an equal value, so each change crosses once.
  localM3UConnections_.emplace_back(channelSearch.bind([&filter](const std::string& text) { filter.searchText.set(text); }));
  // The signal hands over the old value and then the new one; the second is passed on. Typing
  // "news" in the panel sets channelSearch to "news", whose binding sets the filter to "news"
  // again, and there the equal value ends the loop.
  localM3UConnections_.emplace_back(filter.searchText.signalChanged().connect(
      [this](const std::string&, const std::string& text) { channelSearch.set(text); }));
  localM3UConnections_.emplace_back(selectedCountryCode.bind(
      [&filter](const std::optional<std::string>& code) { filter.selectedCountryCode.set(code); }));
  localM3UConnections_.emplace_back(filter.selectedCountryCode.signalChanged().connect(
      [this](const std::optional<std::string>&, const std::optional<std::string>& code) {
        selectedCountryCode.set(code);
      }));
  localM3UConnections_.emplace_back(selectedCategory.bind(
      [&filter](const std::optional<std::string>& category) { filter.selectedCategory.set(category); }));
  localM3UConnections_.emplace_back(filter.selectedCategory.signalChanged().connect(
      [this](const std::optional<std::string>&, const std::optional<std::string>& category) {
        selectedCategory.set(category);
      }));
}

void MainWindowState::importLocalPlaylist() {
  network_.cancelAutomaticOpen();
  // Before the panel opens, so that a cancelled import has cleared them too.
  channelSearch.set({});
  // nullopt means no country chosen. Through the bindings of connectLocalM3U the filter loses its
  // choice as well, so the imported list does not open narrowed by an old one.
  selectedCountryCode.set(std::nullopt);
  selectedCategory.set(std::nullopt);
  model.importLocalM3U(movieName.get(), [this, token = localM3ULifetime_.token()](
                                            std::optional<ImmutableList<PlaylistEntry>> entries) {
    // The answer may come after this object has gone, so the token is tested before any member is
    // touched. No entries at all leaves the saved list as it was; a list that is present but empty
    // still replaces it.
    if (!token || !entries) return;
    localM3UStore.replaceAll(std::vector<PlaylistEntry>(entries->begin(), entries->end()));
  });
}

void MainWindowState::playLocalEntry(const PlaylistEntry& entry) { model.play(entry.url, entry.name, LiveStream::yes); }

namespace {

// The values are matched by position, so their order must follow PlaylistEntry's. The id comes
// separately because the item has none: a new one when adding, the existing one when editing.
PlaylistEntry entryFor(const Uuid& id, const LocalM3UItem& item) {
  return {id, item.name, item.address, item.logoURL, item.category, item.countryCode};
}

}  // namespace

void MainWindowState::requestAddLocalEntry() { isAddingNewLocalEntry.set(true); }

// Adding the same link twice gives two entries with different ids, so one can be edited or deleted
// by id without meaning the other. The sheet's flag is left for addSheetClosed to lower.
void MainWindowState::addLocalEntry(const LocalM3UItem& item) { localM3UStore.add(entryFor(Uuid::random(), item)); }

void MainWindowState::addSheetClosed() { isAddingNewLocalEntry.set(false); }

void MainWindowState::requestEditLocalEntry(const PlaylistEntry& entry) { editingLocalEntry.set(entry); }

// Keeps the id and takes the other values from the item. The id is passed in, so this does not
// depend on editingLocalEntry still being set.
void MainWindowState::editLocalEntry(const Uuid& id, const LocalM3UItem& item) {
  localM3UStore.update(entryFor(id, item));
}

void MainWindowState::editSheetClosed() { editingLocalEntry.set(std::nullopt); }

void MainWindowState::requestDeleteLocalEntry(const PlaylistEntry& entry) { deletingLocalEntry.set(entry); }

void MainWindowState::confirmDeleteLocalEntry() {
  // A copy, because the toast still needs the entry after the store has dropped it. With nothing
  // pending, as on a second confirmation, the call does nothing.
  const std::optional<PlaylistEntry> pending = deletingLocalEntry.get();
  if (!pending) return;
  localM3UStore.remove(pending->id);
  model.showToast(LocalM3UTexts::removedToast(*pending), LocalM3UTexts::toastDurationNanoseconds);
  deletingLocalEntry.set(std::nullopt);
}

void MainWindowState::cancelDeleteLocalEntry() { deletingLocalEntry.set(std::nullopt); }

void MainWindowState::requestClearLocalEntries() { confirmingLocalClear.set(true); }

void MainWindowState::confirmClearLocalEntries() {
  localM3UStore.removeAll();
  confirmingLocalClear.set(false);
}

void MainWindowState::cancelClearLocalEntries() { confirmingLocalClear.set(false); }

void MainWindowState::exportLocalPlaylistAsM3U() {
  if (localM3UStore.entries->empty() || !localM3UExportChooser_) return;
  SaveFileChooser::Options options{LocalM3UTexts::exportPanelTitle, LocalM3UTexts::exportPanelAccept,
                                   defaultExportM3UFilename(), {"m3u"}};
  localM3UExportChooser_->chooseSaveFile(options, [this, token = localM3ULifetime_.token()](
                                                      std::optional<std::filesystem::path> chosen) {
    if (!token || !chosen) return;
    const M3UExportDestination destination = M3UExportDestination::forChosenFile(*chosen);
    // The name is unchanged, so the panel's own question about replacing already covered this
    // file.
    if (destination.addedExtension == AddedExtension::no) {
      writeLocalPlaylist(destination.file);
      return;
    }
    // The panel confirmed the name as typed, not the one completed here.
    // Whether that one exists is asked off the main loop, which never waits
    // for a disk.
    scheduler_.runInBackground(
        [file = destination.file] {
          std::error_code error;
          // Looks at a link itself without following it, so a link whose target is missing still
          // counts as present.
          const auto status = std::filesystem::symlink_status(file, error);
          return std::filesystem::exists(status) ? ExistingFile::present : ExistingFile::absent;
        },
        [this, destination, token = localM3ULifetime_.token()](ExistingFile existing) {
          // Tested anew, since the object may have gone during the disk check. The background step
          // holds just a copy of the path and needs no token.
          if (!token) return;
          if (destination.nextStep(existing) == M3UExportStep::confirmReplacing) {
            // The path waits here until confirmExportReplacement writes to it or
            // cancelExportReplacement drops it.
            confirmingExportReplacement.set(destination.file);
          } else {
            writeLocalPlaylist(destination.file);
          }
        });
  });
}

void MainWindowState::confirmExportReplacement() {
  const std::optional<std::filesystem::path> file = confirmingExportReplacement.get();
  // Cleared before writing, so a second confirmation finds no path and writes nothing.
  confirmingExportReplacement.set(std::nullopt);
  if (file) writeLocalPlaylist(*file);
}

void MainWindowState::cancelExportReplacement() { confirmingExportReplacement.set(std::nullopt); }

void MainWindowState::dismissExportFailure() { exportFailureMessage.set(std::nullopt); }

void MainWindowState::writeLocalPlaylist(const std::filesystem::path& file) {
  // The links as they are now, after the panel: they may have changed while
  // it was up.
  localM3UExporter_.exportEntries(localM3UStore.entries.get(), file,
                                  [this](LocalM3UExporter::Result result) {
                                    // A toast message takes precedence over a failure description,
                                    // and a result with neither shows nothing. The toast has a set
                                    // duration, while the failure message stays until it is
                                    // dismissed or replaced.
                                    if (result.toastMessage) {
                                      model.showToast(*result.toastMessage,
                                                      LocalM3UExporter::toastDurationNanoseconds);
                                    } else if (result.failureDescription) {
                                      exportFailureMessage.set(result.failureDescription);
                                    }
                                  });
}
