#include "window/MainWindowState.h"

#include <chrono>

#include "platform/Text.h"

MainWindowState::MainWindowState(Services services)
    : ObservableObject(services.scheduler),
      chrome_(*this, {services.model, services.recorder, services.window, services.notifications, services.scheduler}),
      network_(*this, {services.model, services.scheduler}),
      localM3U_(*this, {services.model, services.localM3UStore, services.scheduler, channelSearch, selectedCountryCode,
                        selectedCategory}),
      model(services.model),
      recorder(services.recorder),
      snifferWindowController(services.snifferWindowController),
      localM3UStore(services.localM3UStore),
      window_(services.window),
      scheduler_(services.scheduler),
      lastTitle_(model.title.get()),
      lastPlaylist_(model.playlist.get()),
      lastIsPlaying_(model.isPlaying.get()),
      lastRecorderState_(recorder.state.get()) {
  connections_.emplace_back(
      showSidebar.signalChanged().connect([this](bool, bool shown) { sidebarDidChange(shown); }));
  connections_.emplace_back(model.signalObjectDidChange().connect([this] { modelDidChange(); }));
  connections_.emplace_back(recorder.signalObjectDidChange().connect([this] { recorderDidChange(); }));
  openLocalM3UTabObserver_ = services.notifications.addObserver(
      NotificationName::openLocalM3UTab, [this](const Notification&) { openLocalM3UTab(); });
  connectChannelList();

  installFullScreenReactions(services.notifications);
  localM3U_.connectFilter();
}

MainWindowState::~MainWindowState() = default;

void MainWindowState::toggleSidebarFromButton() { setShowSidebar(!showSidebar.get(), Transition::standard()); }

void MainWindowState::selectDisplayMode(PortraitDisplayMode mode) {
  portraitMode.set(mode);
  if (mode != PortraitDisplayMode::normal) setShowSidebar(false, Transition::sideEffect());
}

void MainWindowState::openSnifferWindow() {
  if (model.isPlaying.get()) model.togglePlayback();
  snifferWindowController.show([this](const Url& url, const std::optional<std::string>& name) {
    finderOpenStream(url, name);
  });
}

std::string MainWindowState::finderStreamTitle(const Url& url, const std::optional<std::string>& name) {
  if (name) {
    const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(*name);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  // The address type hands the component decoded once; a name that was
  // escaped twice over ("My%2520Show") reads right only after a second pass.
  std::string component = url.lastPathComponent();
  if (component.find('%') == std::string::npos) return component;
  auto decodedAgain = Text::percentDecoded(component);
  return decodedAgain ? std::move(*decodedAgain) : component;
}

void MainWindowState::finderOpenStream(const Url& url, const std::optional<std::string>& name) {
  model.play(url, finderStreamTitle(url, name), LiveStream::yes);
}

void MainWindowState::playDroppedFile(const Url& url) { model.openLocalFile(url); }

void MainWindowState::openHandedOverAddress(const Url& url) { model.openLocalFile(url); }

void MainWindowState::setShowSidebar(bool shown, Transition transition) {
  if (shown == showSidebar.get()) return;
  sidebarTransition_ = transition;
  showSidebar.set(shown);
}

void MainWindowState::sidebarDidChange(bool shown) {
  if (shown && selectedSidebarSection.get() == PlayerSidebarSection::network) {
    // A close within the delay is seen when it runs, and a section chosen
    // meanwhile does not matter to it.
    network_.focusAddressLater([this] { return showSidebar.get(); });
  } else {
    isStreamAddressFocused.set(false);
  }
  showMovieName.set(false);
}

void MainWindowState::modelDidChange() {
  if (model.title.get() != lastTitle_) {
    lastTitle_ = model.title.get();
    titleChanged_.emit(lastTitle_);
  }
  if (!(model.playlist.get() == lastPlaylist_)) {
    lastPlaylist_ = model.playlist.get();
    feedChannelList(lastPlaylist_);
  }
  if (model.isPlaying.get() != lastIsPlaying_) {
    lastIsPlaying_ = model.isPlaying.get();
    playingChanged_.emit(lastIsPlaying_);
  }
}

void MainWindowState::recorderDidChange() {
  if (recorder.state.get() == lastRecorderState_) return;
  lastRecorderState_ = recorder.state.get();
  recorderStateChanged_.emit(lastRecorderState_);
}

void MainWindowState::feedChannelList(const ImmutableList<PlaylistEntry>& list) {
  // A list published while another panel is shown reaches no list at all.
  if (selectedSidebarSection.get() == PlayerSidebarSection::network) networkPlaylist.set(list);
}

void MainWindowState::openLocalM3UTab() {
  // The section first, so that the sidebar's reaction sees the saved links
  // and takes the focus from the address field.
  selectedSidebarSection.set(PlayerSidebarSection::localM3U);
  setShowSidebar(true, Transition::standard());
  window_.presentMainWindow();
}

void MainWindowState::clickSection(PlayerSidebarSection section) {
  selectedSidebarSection.set(section);
  // Both lists share the search and the filters.
  channelSearch.set({});
  selectedCountryCode.set(std::nullopt);
  selectedCategory.set(std::nullopt);
  if (section == PlayerSidebarSection::network) {
    // Unlike the sidebar's own delayed focus it also looks at the section
    // when it runs: a later choice of the saved links, or a closed sidebar,
    // keeps the focus away.
    network_.focusAddressLater([this] {
      return selectedSidebarSection.get() == PlayerSidebarSection::network && showSidebar.get();
    });
  } else {
    isStreamAddressFocused.set(false);
  }
}

void MainWindowState::clearNetworkStream() {
  network_.cancelAutomaticOpen();
  // Emptying the address runs its reaction once more: the model forgets the
  // last remote source, and nothing is armed.
  address.set({});
  movieName.set({});
  channelSearch.set({});
  selectedCountryCode.set(std::nullopt);
  selectedCategory.set(std::nullopt);
  networkPlaylist.set({});
  model.clearNetworkStream();
  isStreamAddressFocused.set(true);
}

void MainWindowState::importLocalPlaylist() {
  network_.cancelAutomaticOpen();
  // Before the panel opens, so that a cancelled import has cleared them too.
  channelSearch.set({});
  selectedCountryCode.set(std::nullopt);
  selectedCategory.set(std::nullopt);
  localM3U_.importPlaylist(movieName.get());
}

// ---- the channel list ----

void MainWindowState::connectChannelList() {
  auto& connections = channelListConnections_;
  // Both start empty: only a change has anything to index.
  connections.emplace_back(networkPlaylist.signalChanged().connect(
      [this](const ImmutableList<PlaylistEntry>&, const ImmutableList<PlaylistEntry>& list) {
        networkChannelFilter_.setList(list);
      }));
  // The window's search and selections and the filter's follow each other
  // both ways; an equal value is not set again, so neither echoes.
  connections.emplace_back(channelSearch.bind(
      [this](const std::string& text) { networkChannelFilter_.searchText.set(text); }));
  connections.emplace_back(networkChannelFilter_.searchText.signalChanged().connect(
      [this](const std::string&, const std::string& text) { channelSearch.set(text); }));
  connections.emplace_back(selectedCountryCode.bind(
      [this](const std::optional<std::string>& code) { networkChannelFilter_.selectedCountryCode.set(code); }));
  connections.emplace_back(networkChannelFilter_.selectedCountryCode.signalChanged().connect(
      [this](const std::optional<std::string>&, const std::optional<std::string>& code) {
        selectedCountryCode.set(code);
      }));
  connections.emplace_back(selectedCategory.bind([this](const std::optional<std::string>& category) {
    networkChannelFilter_.selectedCategory.set(category);
  }));
  connections.emplace_back(networkChannelFilter_.selectedCategory.signalChanged().connect(
      [this](const std::optional<std::string>&, const std::optional<std::string>& category) {
        selectedCategory.set(category);
      }));
}

ImmutableList<PlaylistEntry> MainWindowState::displayedPlaylist() const {
  if (selectedSidebarSection.get() == PlayerSidebarSection::localM3U)
    return ImmutableList<PlaylistEntry>(localM3UStore.entries.get());
  return networkPlaylist.get();
}

bool MainWindowState::isCurrentChannel(const Url& url) const {
  const std::optional<Url>& current = model.currentURL.get();
  return current && *current == url;
}

bool MainWindowState::isSavedChannel(const Url& url) const { return localM3UStore.contains(url); }

void MainWindowState::playEntry(const PlaylistEntry& entry) { model.play(entry.url, entry.name, LiveStream::yes); }

void MainWindowState::saveToLocalM3U(const PlaylistEntry& entry) {
  std::string name(Text::trimmedWhitespaceAndNewlines(entry.name));
  if (name.empty()) name = entry.url.lastPathComponentDeletingExtension();
  localM3UStore.add(PlaylistEntry{Uuid::random(), std::move(name), entry.url, entry.logoURL, entry.groupTitle,
                                  entry.countryCode});
  // The name as listed, blanks and all.
  model.showToast("Saved to Local M3U: " + entry.name, savedToastDuration);
}

// ---- full screen, its controls and the pointer ----

void MainWindowState::installFullScreenReactions(NotificationCenter& notifications) {
  fullScreenConnections_.emplace_back(
      playingChanged_.connect([this](bool playing) { chrome_.playingDidChange(playing); }));
  fullScreenConnections_.emplace_back(
      recorderStateChanged_.connect([this](PlayerRecordingState state) { chrome_.recorderStateDidChange(state); }));
  surfaceClickedObserver_ = notifications.addObserver(NotificationName::playerSurfaceClicked,
                                                      [this](const Notification&) { surfaceClicked(); });
}

void MainWindowState::surfaceClicked() {
  if (showSidebar.get()) setShowSidebar(false, Transition::sideEffect());
}
