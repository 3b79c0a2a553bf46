#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"
#include "platform/ImmutableList.h"
#include "platform/LocalizedSearchFolding.h"

// The web list's choice of entries: a segment (every entry, the favourites
// or the history), then a search text found, ignoring case by the user's
// language, in an entry's stored title, its address or its host (the
// address when it has none). Never sorted: the store's order stays. Each
// entry's texts are folded once per list, so a keystroke folds only the
// search text and parses no address. Pure.
class SnifferWebListFilter {
public:
  enum class Segment { all, saved, history };
  // "All", "Saved", "History": the segments' labels.
  static const char* rawValue(Segment segment);

  // Folds the entries' texts, unless `websites` is the list folded already.
  void setWebsites(const ImmutableList<SnifferSavedWebsite>& websites);
  // The positions of the entries shown for `segment` and `search` (trimmed
  // of white space and line breaks; empty finds every entry), in order.
  std::vector<std::size_t> matches(Segment segment, std::string_view search) const;

private:
  LocalizedSearchFolding folding_;
  ImmutableList<SnifferSavedWebsite> websites_;
  // Per entry: the folded title, address and host, each ended by a NUL,
  // so that no match runs from one into the next.
  std::vector<std::string> keys_;
};
