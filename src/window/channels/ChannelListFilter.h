#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/ImmutableList.h"
#include "platform/Lifetime.h"
#include "platform/LocalizedComparator.h"
#include "platform/LocalizedSearchFolding.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "playback/PlaylistEntry.h"
#include "window/channels/ChannelSearchIndex.h"

// The shown entries of a channel list: the entries that pass the search text
// and the country and category filters, in list order, with the menus'
// country codes and categories. No widget header: the list views read it.
//
// A search matches an entry whose name or group title contains the search
// text trimmed of white space and newlines, ignoring case under the user's
// language and keeping accents (LocalizedSearchFolding). Filters compare
// codes and titles exactly; an entry without the field fails a set filter.
// A selection the list does not hold stays selected and leaves nothing.
//
// Everything runs on the main loop. A new list is indexed once on a worker
// thread; until its index is ready the previous list and result stay
// published, so `result` always holds a list and positions that belong
// together. Changes of the filters are worked out at once, and so are
// searches that read little. A search that reads more of a huge or hostile
// list than the main loop can afford between two frames runs on a worker:
// the result shown stays until it is done, a newer search text stops it and
// drops what it found, and only the newest search's result is published.
class ChannelListFilter : public ObservableObject {
public:
  // A search that reads no more keys than this runs on the main loop: a few
  // milliseconds at most, even where every byte starts a near match.
  static constexpr std::size_t mainLoopSearchBytes = 512 * 1024;

  struct Result {
    // The list the positions point into.
    ImmutableList<PlaylistEntry> list;
    // Positions into `list` of the entries shown, ascending.
    ImmutableList<std::uint32_t> positions;

    std::size_t shownCount() const { return positions.size(); }
    std::size_t totalCount() const { return list.size(); }
    const PlaylistEntry& shownEntry(std::size_t row) const { return list[positions[row]]; }
    bool operator==(const Result&) const = default;
  };

  // `searchBytesOnMainLoop` is mainLoopSearchBytes but in tests.
  explicit ChannelListFilter(Scheduler& scheduler = Scheduler::main(),
                             std::size_t searchBytesOnMainLoop = mainLoopSearchBytes);
  ChannelListFilter(const ChannelListFilter&) = delete;
  ChannelListFilter& operator=(const ChannelListFilter&) = delete;
  ~ChannelListFilter() override;

  // A new list to show. The result follows once it is indexed; a list set
  // while an earlier one is indexed replaces it.
  void setList(ImmutableList<PlaylistEntry> list);
  // Whether a list set last is still being indexed.
  bool isIndexing() const { return pendingList_.has_value(); }
  // Whether a search runs on a worker for the newest search text.
  bool isSearching() const { return searchPass_.has_value(); }

  // The search text as typed, and the two selections: a code and a title
  // exactly as entries carry them, absent for all. Set them to filter; the
  // result follows at once.
  Published<std::string> searchText{*this, {}};
  Published<std::optional<std::string>> selectedCountryCode{*this, std::nullopt};
  Published<std::optional<std::string>> selectedCategory{*this, std::nullopt};

  Published<Result> result{*this, Result{}};
  // The distinct country codes of the list, ordered by country name.
  Published<ImmutableList<std::string>> countryCodes{*this, {}};
  // The distinct non-empty group titles of the list, ordered by text.
  Published<ImmutableList<std::string>> categories{*this, {}};

  // "IPTV CHANNELS  ·  shown / total" for the current result.
  std::string headerText() const;

  // The bytes the filter holds beyond the entries themselves.
  std::size_t memoryUsage() const;

private:
  void adopt(ImmutableList<PlaylistEntry> list, std::shared_ptr<const ChannelSearchIndex> index);
  void refilter();
  void updateSearchMatches();
  void startSearchPass(std::string key, bool narrows);
  void stopSearchPass();

  LocalizedSearchFolding folding_;
  LocalizedComparator comparator_;
  ImmutableList<PlaylistEntry> list_;
  std::shared_ptr<const ChannelSearchIndex> index_;
  std::optional<ImmutableList<PlaylistEntry>> pendingList_;

  // The key of the search text the matches below were found for (empty: no
  // search), kept so that a query typed further only looks at earlier
  // matches. Shared with a search pass that narrows them on a worker.
  std::string searchKey_;
  std::shared_ptr<const ChannelSearchIndex::Positions> searchMatches_;
  // The search running on a worker, for the key `searchPassKey_`.
  std::size_t searchBytesOnMainLoop_;
  std::optional<std::stop_source> searchPass_;
  std::string searchPassKey_;
  Lifetime searchPassLifetime_;
  Lifetime lifetime_;
  ScopedConnection searchTextChanged_;
  ScopedConnection countryChanged_;
  ScopedConnection categoryChanged_;
};
