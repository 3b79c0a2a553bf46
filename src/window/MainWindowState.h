#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sigc++/sigc++.h>

#include "V3E8Vadazoz/ui/SnifferWindowPort.h"
#include "platform/ImmutableList.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "playback/PlaylistEntry.h"
#include "playback/PortraitDisplayMode.h"
#include "recording/PlayerRecordingController.h"
#include "toolkit/SaveFileChooser.h"
#include "window/Transition.h"
#include "window/WindowPort.h"
#include "window/chrome/FullScreenChrome.h"
#include "window/channels/ChannelListFilter.h"
#include "window/channels/NetworkChannelListPort.h"
#include "window/controlbar/PlayerControlBarHost.h"
#include "window/localm3u/LocalM3UPanelState.h"
#include "window/sidebar/NetworkPanelState.h"
#include "window/sidebar/PlayerSidebarSection.h"

// Everything the main window shows and decides, without a widget: the model,
// the recorder, the stream finder and the saved links it works with, and its
// own view state, each a published value the views bind to. The window's
// reactions to changes run here, on real changes only and never for a
// starting value, in a fixed order:
//   1. the sidebar flag, the address and the name (at once, inside the
//      change that sets them),
//   2. the model's title, its playlist, then its playing flag, and
//   3. the recorder's state,
// the last two once per main-loop turn, from the objects' coalesced change
// notice, so that a half-done operation of the model is never acted on.
// The Network panel, the Local M3U panel and the full-screen chrome keep
// their state and timers in classes of their own; this state shows their
// values under its own names, as one owner, and hands them the reactions
// above in that order.
//
// Main thread only. Every service must outlive the state; the handler given
// to the stream finder calls into the state and so must not run after it.
class MainWindowState final : public ObservableObject, public PlayerControlBarHost {
public:
  struct Services {
    PlayerModel& model;
    PlayerRecordingController& recorder;
    SnifferWindowPort& snifferWindowController;
    LocalM3UStore& localM3UStore;
    WindowPort& window;
    NotificationCenter& notifications = NotificationCenter::defaultCenter();
    Scheduler& scheduler = Scheduler::main();
  };

  // How long after the sidebar opens on the Network panel, or the Network
  // section is chosen, its address field takes the keyboard focus.
  static constexpr Scheduler::Duration addressFocusDelay = NetworkPanelState::addressFocusDelay;
  // How long a typed http or https address waits, unchanged, before it opens
  // by itself.
  static constexpr Scheduler::Duration automaticOpenDelay = NetworkPanelState::automaticOpenDelay;

  explicit MainWindowState(Services services);
  ~MainWindowState() override;

private:
  FullScreenChrome chrome_;
  NetworkPanelState network_;
  LocalM3UPanelState localM3U_;

public:
  // ---- the window's objects ----
  PlayerModel& model;
  PlayerRecordingController& recorder;
  SnifferWindowPort& snifferWindowController;
  LocalM3UStore& localM3UStore;

  // ---- view state ----
  // The sidebar column is wanted; it shows only outside full screen.
  Published<bool> showSidebar{*this, false};
  Published<std::optional<PlayerSidebarSection>> selectedSidebarSection{*this, PlayerSidebarSection::network};
  // The Network panel's channel list: the model's list as it was when last
  // taken while the Network panel was selected.
  Published<ImmutableList<PlaylistEntry>> networkPlaylist{*this, {}};
  Published<bool>& isAddingNewLocalEntry = localM3U_.isAddingNewLocalEntry;
  Published<std::optional<PlaylistEntry>>& editingLocalEntry = localM3U_.editingLocalEntry;
  Published<std::optional<PlaylistEntry>>& deletingLocalEntry = localM3U_.deletingLocalEntry;
  Published<bool>& confirmingLocalClear = localM3U_.confirmingLocalClear;
  Published<std::string>& address = network_.address;
  Published<std::string> channelSearch{*this, {}};
  Published<std::optional<std::string>> selectedCountryCode{*this, std::nullopt};
  Published<std::optional<std::string>> selectedCategory{*this, std::nullopt};
  // The main window is in, or is entering, full screen.
  Published<bool>& isFullScreen = chrome_.isFullScreen;
  Published<bool>& fullScreenControlsVisible = chrome_.controlsVisible;
  Published<bool>& showMovieName = network_.showMovieName;
  Published<std::string>& movieName = network_.movieName;
  Published<bool>& movieNameToggleHovered = network_.movieNameToggleHovered;
  Published<PortraitDisplayMode> portraitMode{*this, PortraitDisplayMode::normal};
  // ---- focus state ----
  // The Network panel's address field has the keyboard focus.
  Published<bool>& isStreamAddressFocused = network_.isStreamAddressFocused;

  // Dies with the state. The window's widgets go after it, and may still
  // report input (a focus leaving) on their way out: views check this first.
  Lifetime::Token lifetimeToken() const { return lifetime_.token(); }

  // The pace of the last change of showSidebar.
  Transition sidebarTransition() const { return sidebarTransition_; }
  // Whether the sidebar column is on screen.
  bool sidebarColumnShown() const { return showSidebar.get() && !isFullScreen.get(); }

  // ---- PlayerControlBarHost ----
  Published<bool>& sidebarShown() override { return showSidebar; }
  Published<PortraitDisplayMode>& displayMode() override { return portraitMode; }
  void toggleSidebarFromButton() override;
  void selectDisplayMode(PortraitDisplayMode mode) override;

  // ---- user intents and what the system hands over ----
  // The stream-finder button: pauses what plays, then brings the finder
  // forward with finderOpenStream as its handler.
  void openSnifferWindow();
  // A stream chosen in the finder plays live, titled by its trimmed name,
  // else by its decoded file name.
  void finderOpenStream(const Url& url, const std::optional<std::string>& name);
  // A file dropped on the window, or an address the system handed to the
  // application: it plays named after its file name, once the model has
  // made sure it is no pipe, socket or device.
  void playDroppedFile(const Url& url);
  void openHandedOverAddress(const Url& url);

  // ---- the sidebar ----
  // A click on a section button, also on the one already selected: selects
  // it, clears the list search and both filters, and moves the keyboard
  // focus to the address field (Network, addressFocusDelay later, if that
  // section is still selected and the sidebar still shown then) or away from
  // it (the saved links, at once).
  void clickSection(PlayerSidebarSection section);

  // ---- the Network panel (see NetworkPanelState) ----
  void editAddress(const std::string& text) { network_.editAddress(text); }
  void openStream() { network_.openStream(); }
  // The clear button: drops the pending open, empties the address, the name,
  // the list search, both filters and the channel list, clears the model's
  // stream (playback stops, whatever plays) and focuses the address field.
  void clearNetworkStream();
  void toggleMovieName() { network_.toggleMovieName(); }
  void hoverMovieNameToggle(bool hovered) { network_.hoverMovieNameToggle(hovered); }
  void editMovieName(const std::string& text) { network_.editMovieName(text); }
  void submitMovieName() { network_.submitMovieName(); }
  void addressFocusChangedByUser(bool focused) { network_.addressFocusChangedByUser(focused); }
  static constexpr Transition movieNameTransition() { return NetworkPanelState::movieNameTransition; }

  // The title of a stream from the finder: `name` trimmed of white space and
  // line breaks when that leaves text; else the address's last path
  // component decoded once more, or as it is when that second decoding
  // fails.
  static std::string finderStreamTitle(const Url& url, const std::optional<std::string>& name);

  // ---- what the window's reactions tell the views ----
  // The model's title changed (the window's title follows it).
  sigc::signal<void(const std::string&)>& signalTitleChanged() { return titleChanged_; }
  sigc::signal<void(bool)>& signalPlayingChanged() { return playingChanged_; }
  sigc::signal<void(PlayerRecordingState)>& signalRecorderStateChanged() { return recorderStateChanged_; }

  // ---- the channel list ----
  // How long the toast after saving a channel stays.
  static constexpr std::uint64_t savedToastDuration = 2'800'000'000;

  // The list the sidebar shows: the saved links while their section is
  // selected, else (Network, or no section) the Network list.
  ImmutableList<PlaylistEntry> displayedPlaylist() const;
  // The Network list as shown: its entries that pass the search, then the
  // country, then the category, in list order; with the menus' country
  // codes and categories of the Network list and the header's text. The
  // search and selections are channelSearch, selectedCountryCode and
  // selectedCategory, which the filter follows and sets back. A new list is
  // indexed off the main loop; until then these hold the previous one.
  const ChannelListFilter& networkChannelFilter() const { return networkChannelFilter_; }
  const ChannelListFilter::Result& filteredPlaylist() const { return networkChannelFilter_.result.get(); }
  const ImmutableList<std::string>& playlistCountryCodes() const { return networkChannelFilter_.countryCodes.get(); }
  const ImmutableList<std::string>& playlistCategories() const { return networkChannelFilter_.categories.get(); }
  std::string playlistHeaderText() const { return networkChannelFilter_.headerText(); }
  // What the Network panel's list views bind to.
  ChannelListPort& networkChannelList() { return networkChannelList_; }

  // A row marks itself playing when the model plays its address, and saved
  // when the saved links hold its address.
  bool isCurrentChannel(const Url& url) const;
  bool isSavedChannel(const Url& url) const;
  // A row's play action: the channel plays live under its name.
  void playEntry(const PlaylistEntry& entry);
  // A row's save action: a fresh copy of the channel goes to the top of the
  // saved links, named by its trimmed name or else after its address's file
  // name without extension, replacing a saved link of the same address; the
  // toast names the channel as listed.
  void saveToLocalM3U(const PlaylistEntry& entry);

  // ---- full screen, its controls and the pointer ----
  // How long the full-screen controls stay after the last pointer movement,
  // and the cursor over a playing video.
  static constexpr Scheduler::Duration fullScreenControlsHideDelay = FullScreenChrome::controlsHideDelay;
  static constexpr Scheduler::Duration cursorHideDelay = FullScreenChrome::cursorHideDelay;
  static constexpr Transition fullScreenControlsShowTransition = FullScreenChrome::controlsShowTransition;
  static constexpr Transition fullScreenControlsHideTransition = FullScreenChrome::controlsHideTransition;

  // The main window's title bar stays hidden while a recording runs in full
  // screen. Only ever true in full screen.
  Published<bool>& titleBarHiddenForRecording = chrome_.titleBarHiddenForRecording;

  // Whether the control bar over the full-screen picture is on screen: in
  // full screen, wanted, and with the recorder idle.
  bool fullScreenControlsShown() const { return chrome_.controlsShown(); }
  // The pace of the last change of fullScreenControlsVisible; none for a
  // change made by entering or leaving full screen or by the recorder.
  Transition fullScreenControlsTransition() const { return chrome_.controlsTransition(); }
  // See FullScreenChrome::showControls and scheduleCursorHideIfNeeded.
  void showFullScreenControls() { chrome_.showControls(); }
  void scheduleCursorHideIfNeeded(WindowPort::WindowId window) { chrome_.scheduleCursorHideIfNeeded(window); }

  // ---- the saved links (see LocalM3UPanelState) ----
  ChannelListFilter& localM3UFilter() { return localM3U_.filter(); }
  void setLocalM3UExportChooser(SaveFileChooser& chooser) { localM3U_.setExportChooser(chooser); }
  // The file button: drops the pending automatic open, clears the search and
  // both filters, and only then asks the model for a file to import.
  void importLocalPlaylist();
  void playLocalEntry(const PlaylistEntry& entry) { localM3U_.playEntry(entry); }
  void requestAddLocalEntry() { localM3U_.requestAdd(); }
  void addLocalEntry(const LocalM3UItem& item) { localM3U_.add(item); }
  void addSheetClosed() { localM3U_.addSheetClosed(); }
  void requestEditLocalEntry(const PlaylistEntry& entry) { localM3U_.requestEdit(entry); }
  void editLocalEntry(const Uuid& id, const LocalM3UItem& item) { localM3U_.edit(id, item); }
  void editSheetClosed() { localM3U_.editSheetClosed(); }
  void requestDeleteLocalEntry(const PlaylistEntry& entry) { localM3U_.requestDelete(entry); }
  void confirmDeleteLocalEntry() { localM3U_.confirmDelete(); }
  void cancelDeleteLocalEntry() { localM3U_.cancelDelete(); }
  void requestClearLocalEntries() { localM3U_.requestClear(); }
  void confirmClearLocalEntries() { localM3U_.confirmClear(); }
  void cancelClearLocalEntries() { localM3U_.cancelClear(); }
  void exportLocalPlaylistAsM3U() { localM3U_.exportAsM3U(); }
  Published<std::optional<std::filesystem::path>>& confirmingExportReplacement = localM3U_.confirmingExportReplacement;
  void confirmExportReplacement() { localM3U_.confirmExportReplacement(); }
  void cancelExportReplacement() { localM3U_.cancelExportReplacement(); }
  Published<std::optional<std::string>>& exportFailureMessage = localM3U_.exportFailureMessage;
  void dismissExportFailure() { localM3U_.dismissExportFailure(); }

  // Whether `url` is the address now playing.
  bool isCurrentAddress(const Url& url) const { return model.currentURL.get() == url; }

private:
  void setShowSidebar(bool shown, Transition transition);
  void sidebarDidChange(bool shown);
  void modelDidChange();
  void recorderDidChange();
  void feedChannelList(const ImmutableList<PlaylistEntry>& list);
  void openLocalM3UTab();

  WindowPort& window_;
  Scheduler& scheduler_;
  Transition sidebarTransition_ = Transition::standard();

  // What the reactions last saw of the model and the recorder: the model
  // marks itself changed also for fields that end a turn as they began it.
  std::string lastTitle_;
  ImmutableList<PlaylistEntry> lastPlaylist_;
  bool lastIsPlaying_;
  PlayerRecordingState lastRecorderState_;

  std::vector<ScopedConnection> connections_;
  NotificationCenter::Token openLocalM3UTabObserver_;
  sigc::signal<void(const std::string&)> titleChanged_;
  sigc::signal<void(bool)> playingChanged_;
  sigc::signal<void(PlayerRecordingState)> recorderStateChanged_;
  Lifetime lifetime_;

  // ---- the channel list ----
  void connectChannelList();

  ChannelListFilter networkChannelFilter_{scheduler_};
  NetworkChannelListPort networkChannelList_{*this, networkChannelFilter_};
  std::vector<ScopedConnection> channelListConnections_;

  // ---- full screen, its controls and the pointer ----
  void installFullScreenReactions(NotificationCenter& notifications);
  void surfaceClicked();

  std::vector<ScopedConnection> fullScreenConnections_;
  NotificationCenter::Token surfaceClickedObserver_;
};
