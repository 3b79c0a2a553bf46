#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "playback/PlaylistEntry.h"
#include "toolkit/SaveFileChooser.h"
#include "window/channels/ChannelListFilter.h"
#include "window/localm3u/LocalM3UExporter.h"
#include "window/localm3u/LocalM3UItem.h"

// The Local M3U panel's own state: the saved links' filter, the import, the
// add and edit sheets, the delete and clear-all alerts, and the export with
// its replace and failure alerts. Its published values belong to `owner`, so
// their changes coalesce with the rest of the window's.
//
// Main thread only. Every service must outlive it.
class LocalM3UPanelState final {
public:
  struct Services {
    PlayerModel& model;
    LocalM3UStore& store;
    Scheduler& scheduler;
    // The search and selections the window's two lists share.
    Published<std::string>& channelSearch;
    Published<std::optional<std::string>>& selectedCountryCode;
    Published<std::optional<std::string>>& selectedCategory;
  };

  LocalM3UPanelState(ObservableObject& owner, Services services);
  LocalM3UPanelState(const LocalM3UPanelState&) = delete;
  LocalM3UPanelState& operator=(const LocalM3UPanelState&) = delete;

  // Feeds the filter the store's entries and ties its search and selections
  // to the shared ones. Called once, after the other list has tied its own.
  void connectFilter();

  Published<bool> isAddingNewLocalEntry;
  Published<std::optional<PlaylistEntry>> editingLocalEntry;
  Published<std::optional<PlaylistEntry>> deletingLocalEntry;
  Published<bool> confirmingLocalClear;
  Published<std::optional<std::filesystem::path>> confirmingExportReplacement;
  // The failure's sentence while the "Could Not Export M3U Playlist" alert
  // is wanted.
  Published<std::optional<std::string>> exportFailureMessage;

  // The saved links as the panel shows them: the store's entries, with the
  // shared search and both selections kept equal to the filter's own,
  // whichever side changes.
  ChannelListFilter& filter() { return filter_; }
  // The save panel the export asks for its file; without one an export does
  // nothing. It must outlive the panel state.
  void setExportChooser(SaveFileChooser& chooser) { exportChooser_ = &chooser; }

  // Asks the model for a file to import, offering `name`. The saved links
  // become the file's entries when it gives some, and stay as they were when
  // the panel is cancelled or the import fails.
  void importPlaylist(const std::string& name);
  // A row's play action: the link plays as a live stream, titled by its name.
  void playEntry(const PlaylistEntry& entry);
  // The add sheet: "+" presents it; its save adds a new link at the top (an
  // older one with the same address goes); its closing clears the flag.
  void requestAdd() { isAddingNewLocalEntry.set(true); }
  void add(const LocalM3UItem& item);
  void addSheetClosed() { isAddingNewLocalEntry.set(false); }
  // The edit sheet for `entry`: its save replaces the saved link with that
  // id in place, and nothing when there is none any more.
  void requestEdit(const PlaylistEntry& entry) { editingLocalEntry.set(entry); }
  void edit(const Uuid& id, const LocalM3UItem& item);
  void editSheetClosed() { editingLocalEntry.set(std::nullopt); }
  // The delete alert: "Delete" removes the pending link, shows "Removed: "
  // and its name, then clears the pending link; "Cancel", or any other way
  // the alert goes, only clears it.
  void requestDelete(const PlaylistEntry& entry) { deletingLocalEntry.set(entry); }
  void confirmDelete();
  void cancelDelete() { deletingLocalEntry.set(std::nullopt); }
  // The clear-all alert: "Delete Permanently" empties the saved links.
  void requestClear() { confirmingLocalClear.set(true); }
  void confirmClear();
  void cancelClear() { confirmingLocalClear.set(false); }

  // The export button: nothing while nothing is saved; else the save panel,
  // then the links as they are by then written off the main loop, and the
  // toast or the failure alert. A name typed without an extension gets
  // ".m3u"; when a file of that name exists, confirmingExportReplacement
  // holds it until the user answers.
  void exportAsM3U();
  void confirmExportReplacement();
  void cancelExportReplacement() { confirmingExportReplacement.set(std::nullopt); }
  void dismissExportFailure() { exportFailureMessage.set(std::nullopt); }

private:
  void writePlaylist(const std::filesystem::path& file);

  PlayerModel& model_;
  LocalM3UStore& store_;
  Scheduler& scheduler_;
  Published<std::string>& channelSearch_;
  Published<std::optional<std::string>>& selectedCountryCode_;
  Published<std::optional<std::string>>& selectedCategory_;

  ChannelListFilter filter_{scheduler_};
  LocalM3UExporter exporter_{scheduler_};
  SaveFileChooser* exportChooser_ = nullptr;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
