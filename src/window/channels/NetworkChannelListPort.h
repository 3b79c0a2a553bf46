#pragma once

#include <vector>

#include <sigc++/signal.h>

#include "platform/ScopedConnection.h"
#include "window/channels/ChannelListPort.h"

class MainWindowState;

// The Network panel's channel list as the list views see it: the window
// state's filter over the Network list, the model's playing address, the
// saved links, and the state's play and save actions for a row.
//
// Main loop only. Owned by the state, which it calls into and outlives
// nothing of.
class NetworkChannelListPort final : public ChannelListPort {
public:
  NetworkChannelListPort(MainWindowState& state, ChannelListFilter& filter);

  ChannelListFilter& channelFilter() override { return filter_; }
  bool isCurrent(const Url& url) const override;
  bool isSaved(const Url& url) const override;
  // Emitted when the playing address or the saved links change.
  sigc::signal<void()>& signalRowStatesChanged() override { return rowStatesChanged_; }
  void play(const PlaylistEntry& entry) override;
  void save(const PlaylistEntry& entry) override;

private:
  MainWindowState& state_;
  ChannelListFilter& filter_;
  sigc::signal<void()> rowStatesChanged_;
  std::vector<ScopedConnection> connections_;
};
