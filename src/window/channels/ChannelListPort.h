#pragma once

#include <sigc++/signal.h>

#include "platform/Url.h"
#include "playback/PlaylistEntry.h"
#include "window/channels/ChannelListFilter.h"

// What a channel list view needs of the window around it: the filtered list,
// which addresses are playing and saved, and what playing and saving a row
// does. The window's state implements it; tests use a small one of their own.
// Main loop only.
class ChannelListPort {
public:
  virtual ~ChannelListPort() = default;

  // The list the view shows, with its search text and selections. It
  // outlives the view.
  virtual ChannelListFilter& channelFilter() = 0;

  // Whether `url` is the address now playing, and whether it is saved.
  virtual bool isCurrent(const Url& url) const = 0;
  virtual bool isSaved(const Url& url) const = 0;
  // Emitted whenever an answer of isCurrent or isSaved may have changed.
  virtual sigc::signal<void()>& signalRowStatesChanged() = 0;

  // A row's play and save actions. They may change the list, the states
  // above or the filter.
  virtual void play(const PlaylistEntry& entry) = 0;
  virtual void save(const PlaylistEntry& entry) = 0;
};
