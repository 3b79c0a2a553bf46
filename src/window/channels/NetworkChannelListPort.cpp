/*
 * Answers the list views by forwarding to the window state, and joins changes of the playing
 * address and of the saved entries into one signal without arguments.
 */
#include "window/channels/NetworkChannelListPort.h"

#include "window/MainWindowState.h"

NetworkChannelListPort::NetworkChannelListPort(MainWindowState& state, ChannelListFilter& filter)
    : state_(state), filter_(filter) {
  // Old and new values are dropped: the signal does not say which rows are affected, so a listener
  // has to ask isCurrent() and isSaved() again.
  connections_.emplace_back(state_.model.currentURL.signalChanged().connect(
      [this](const std::optional<Url>&, const std::optional<Url>&) { rowStatesChanged_.emit(); }));
  connections_.emplace_back(state_.localM3UStore.entries.signalChanged().connect(
      [this](const std::vector<PlaylistEntry>&, const std::vector<PlaylistEntry>&) { rowStatesChanged_.emit(); }));
}

bool NetworkChannelListPort::isCurrent(const Url& url) const { return state_.isCurrentChannel(url); }

bool NetworkChannelListPort::isSaved(const Url& url) const { return state_.isSavedChannel(url); }

void NetworkChannelListPort::play(const PlaylistEntry& entry) { state_.playEntry(entry); }

void NetworkChannelListPort::save(const PlaylistEntry& entry) { state_.saveToLocalM3U(entry); }
