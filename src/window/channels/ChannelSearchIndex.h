#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ImmutableList.h"
#include "platform/LocalizedComparator.h"
#include "platform/LocalizedSearchFolding.h"
#include "playback/PlaylistEntry.h"

// What searching and filtering one channel list needs, worked out once per
// list so that a keystroke is one pass over compact keys: the search keys of
// every entry's name and group title in one buffer, each entry's country code
// and group title as a small number, and the list's distinct country codes and
// categories in menu order.
//
// Made by build() on any thread (a list of a hundred thousand entries takes
// a worker thread some tens of milliseconds); once made it never changes, and
// may be read from several threads at once. It keeps no reference to the list.
class ChannelSearchIndex {
public:
  // Entry positions in the list, in list order.
  using Positions = std::vector<std::uint32_t>;
  // An entry's code or title as a number; `none` when the entry has none.
  using FieldValue = std::uint32_t;
  static constexpr FieldValue none = UINT32_MAX;

  // Menus sort with `comparator`; names and titles are folded with `folding`,
  // which must fold queries too.
  static std::shared_ptr<const ChannelSearchIndex> build(const ImmutableList<PlaylistEntry>& list,
                                                         const LocalizedSearchFolding& folding,
                                                         const LocalizedComparator& comparator);

  std::size_t size() const { return countries_.size(); }

  // The positions of the entries whose name or group title contains the
  // query, given as its key (LocalizedSearchFolding::key of the trimmed
  // query, not empty). The second form looks only at `candidates`, an
  // ascending subset of positions, for a query that narrows an earlier one.
  // A search stops early, with part of its result, once `stop` is requested.
  Positions search(std::string_view queryKey, std::stop_token stop = {}) const;
  Positions search(std::string_view queryKey, const Positions& candidates, std::stop_token stop = {}) const;

  // Whether a search reads at most `bytes` bytes of keys: over the whole
  // list, or over `candidates` only. Its time grows with those bytes, so
  // this tells a search the main loop can afford from one it cannot; it
  // looks at no more candidates than it takes to tell.
  bool searchReadsAtMost(std::size_t bytes) const { return keys_.size() <= bytes; }
  bool searchReadsAtMost(std::size_t bytes, const Positions& candidates) const;

  // The number of an exact country code or group title, or `none` when no
  // entry carries exactly that text. A look through the distinct texts: for a
  // change of selection, not for every entry.
  FieldValue countryValue(std::string_view code) const;
  FieldValue groupValue(std::string_view title) const;
  FieldValue countryOf(std::uint32_t position) const { return countries_[position]; }
  FieldValue groupOf(std::uint32_t position) const { return groups_[position]; }

  // The distinct country codes as stored (the empty code included), ordered
  // by their country names; and the distinct group titles but the empty one,
  // ordered by text. Both sort ignoring case but not accents.
  const ImmutableList<std::string>& countryCodes() const { return sortedCountryCodes_; }
  const ImmutableList<std::string>& categories() const { return sortedCategories_; }

  // The bytes this index holds, for measuring what a list costs.
  std::size_t memoryUsage() const;

private:
  ChannelSearchIndex() = default;

  bool matchesAt(std::size_t position, std::size_t keyLength, std::uint32_t entry) const;
  // The end of the field (name or group) that holds the key byte `position`.
  std::size_t fieldEnd(std::size_t position, std::uint32_t entry) const;

  // For each entry its name key, a NUL, its group key and a NUL; entry i
  // spans [entryStarts_[i], entryStarts_[i + 1]) and its group key starts at
  // groupStarts_[i].
  std::string keys_;
  std::vector<std::uint32_t> entryStarts_;
  std::vector<std::uint32_t> groupStarts_;
  std::vector<FieldValue> countries_;
  std::vector<FieldValue> groups_;
  // Distinct texts in order of first appearance; a FieldValue indexes them.
  std::vector<std::string> distinctCountryCodes_;
  std::vector<std::string> distinctGroups_;
  ImmutableList<std::string> sortedCountryCodes_;
  ImmutableList<std::string> sortedCategories_;
};
