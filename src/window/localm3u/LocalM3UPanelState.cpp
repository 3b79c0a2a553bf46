/*
 * Carries out the saved-link panel's actions on the store, the model and the exporter, and keeps
 * the panel's filter in step with the shared search text and selections. A question to the user is
 * an observable value that is set while the question is open and cleared once it is answered. An
 * export moves through callbacks: the save panel, a background check if the file name had to be
 * completed, perhaps a question about replacing, then the write. Callbacks that may arrive after
 * this object is gone test a lifetime token before touching a member.
 */
#include "window/localm3u/LocalM3UPanelState.h"

#include <system_error>

#include "window/localm3u/LocalM3UTexts.h"
#include "window/localm3u/M3UExportDestination.h"

LocalM3UPanelState::LocalM3UPanelState(ObservableObject& owner, Services services)
    : isAddingNewLocalEntry(owner, false),
      editingLocalEntry(owner, std::nullopt),
      deletingLocalEntry(owner, std::nullopt),
      confirmingLocalClear(owner, false),
      confirmingExportReplacement(owner, std::nullopt),
      exportFailureMessage(owner, std::nullopt),
      model_(services.model),
      store_(services.store),
      scheduler_(services.scheduler),
      channelSearch_(services.channelSearch),
      selectedCountryCode_(services.selectedCountryCode),
      selectedCategory_(services.selectedCategory) {}

void LocalM3UPanelState::connectFilter() {
  auto& filter = filter_;
  connections_.emplace_back(store_.entries.bind(
      [&filter](const std::vector<PlaylistEntry>& entries) { filter.setList(ImmutableList<PlaylistEntry>(entries)); }));
  // Both sides ignore an equal value, so each change crosses once.
  connections_.emplace_back(channelSearch_.bind([&filter](const std::string& text) { filter.searchText.set(text); }));
  // The way back. If the shared text becomes "news", the filter is set to "news", its signal sets
  // the shared text to "news" again, and that equal value ends the round.
  connections_.emplace_back(filter.searchText.signalChanged().connect(
      [this](const std::string&, const std::string& text) { channelSearch_.set(text); }));
  connections_.emplace_back(selectedCountryCode_.bind(
      [&filter](const std::optional<std::string>& code) { filter.selectedCountryCode.set(code); }));
  // An absent code crosses like any other value, so clearing the selection on one side clears it
  // on the other.
  connections_.emplace_back(filter.selectedCountryCode.signalChanged().connect(
      [this](const std::optional<std::string>&, const std::optional<std::string>& code) {
        selectedCountryCode_.set(code);
      }));
  connections_.emplace_back(selectedCategory_.bind(
      [&filter](const std::optional<std::string>& category) { filter.selectedCategory.set(category); }));
  connections_.emplace_back(filter.selectedCategory.signalChanged().connect(
      [this](const std::optional<std::string>&, const std::optional<std::string>& category) {
        selectedCategory_.set(category);
      }));
}

void LocalM3UPanelState::importPlaylist(const std::string& name) {
  model_.importLocalM3U(name, [this, token = lifetime_.token()](std::optional<ImmutableList<PlaylistEntry>> entries) {
    // No list leaves the store as it is, whereas a list that is present but empty still replaces
    // the saved links.
    if (!token || !entries) return;
    store_.replaceAll(std::vector<PlaylistEntry>(entries->begin(), entries->end()));
  });
}

void LocalM3UPanelState::playEntry(const PlaylistEntry& entry) { model_.play(entry.url, entry.name, LiveStream::yes); }

namespace {

// Filled by position, with the category before the country code, the reverse of the order in which
// the form builds its item. Both are optional strings, so swapping them would still compile.
PlaylistEntry entryFor(const Uuid& id, const LocalM3UItem& item) {
  return {id, item.name, item.address, item.logoURL, item.category, item.countryCode};
}

}  // namespace

// Each addition gets a fresh id, so saving the same address twice makes two entries that can be
// edited and removed separately.
void LocalM3UPanelState::add(const LocalM3UItem& item) { store_.add(entryFor(Uuid::random(), item)); }

void LocalM3UPanelState::edit(const Uuid& id, const LocalM3UItem& item) { store_.update(entryFor(id, item)); }

void LocalM3UPanelState::confirmDelete() {
  // A copy, still needed for the toast after the entry has left the store. With nothing pending, a
  // repeated confirmation does nothing.
  const std::optional<PlaylistEntry> pending = deletingLocalEntry.get();
  if (!pending) return;
  store_.remove(pending->id);
  model_.showToast(LocalM3UTexts::removedToast(*pending), LocalM3UTexts::toastDurationNanoseconds);
  deletingLocalEntry.set(std::nullopt);
}

void LocalM3UPanelState::confirmClear() {
  store_.removeAll();
  confirmingLocalClear.set(false);
}

void LocalM3UPanelState::exportAsM3U() {
  // With no links to write or no chooser set, the request ends here without a message.
  if (store_.entries->empty() || !exportChooser_) return;
  SaveFileChooser::Options options{LocalM3UTexts::exportPanelTitle, LocalM3UTexts::exportPanelAccept,
                                   defaultExportM3UFilename(), {"m3u"}};
  exportChooser_->chooseSaveFile(options, [this, token = lifetime_.token()](
                                              std::optional<std::filesystem::path> chosen) {
    if (!token || !chosen) return;
    const M3UExportDestination destination = M3UExportDestination::forChosenFile(*chosen);
    // Without an added extension the path is exactly the one the panel returned, so it needs no
    // second question.
    if (destination.addedExtension == AddedExtension::no) {
      writePlaylist(destination.file);
      return;
    }
    // The panel confirmed the name as typed, not the one completed here.
    // Whether that one exists is asked off the main loop, which never waits
    // for a disk.
    scheduler_.runInBackground(
        [file = destination.file] {
          std::error_code error;
          // The link itself is examined, not its target, so a dangling symbolic link counts as
          // present. The error code keeps a failure from throwing on the background thread; a
          // status that can't be read counts as absent.
          const auto status = std::filesystem::symlink_status(file, error);
          return std::filesystem::exists(status) ? ExistingFile::present : ExistingFile::absent;
        },
        [this, destination, token = lifetime_.token()](ExistingFile existing) {
          // Tested again, since this object may have gone during the background check.
          if (!token) return;
          if (destination.nextStep(existing) == M3UExportStep::confirmReplacing) {
            // Nothing is written yet: the path waits in this value until confirmExportReplacement
            // takes it.
            confirmingExportReplacement.set(destination.file);
          } else {
            writePlaylist(destination.file);
          }
        });
  });
}

void LocalM3UPanelState::confirmExportReplacement() {
  // Copied before the value is cleared, because clearing destroys the path it holds. The question
  // is closed before the write starts, so a failure message never has to compete with it.
  const std::optional<std::filesystem::path> file = confirmingExportReplacement.get();
  confirmingExportReplacement.set(std::nullopt);
  if (file) writePlaylist(*file);
}

void LocalM3UPanelState::writePlaylist(const std::filesystem::path& file) {
  // The links as they are now, after the panel: they may have changed while
  // it was up.
  exporter_.exportEntries(store_.entries.get(), file, [this](LocalM3UExporter::Result result) {
    // A toast message takes precedence over a failure description, and a result with neither shows
    // nothing.
    if (result.toastMessage) {
      model_.showToast(*result.toastMessage, LocalM3UExporter::toastDurationNanoseconds);
    } else if (result.failureDescription) {
      exportFailureMessage.set(result.failureDescription);
    }
  });
}
