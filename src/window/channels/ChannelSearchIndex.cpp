/*
 * Builds one buffer of folded search keys for a playlist and scans it for a query key. Each entry
 * adds its name key and its group key, each closed by a NUL, and entryStarts_ and groupStarts_
 * lead from a byte position back to the entry and field. Country codes and group titles are also
 * stored as small numbers that index lists of distinct texts. build returns the finished index as
 * const; one search then scans the whole buffer, the other only the entries it is given.
 */
#include "window/channels/ChannelSearchIndex.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "window/channels/ChannelListTexts.h"

namespace {

// Numbers each distinct text in order of first appearance. Lives only while
// an index is built.
class DistinctTexts {
public:
  explicit DistinctTexts(std::vector<std::string>& texts) : texts_(texts) {}

  // The number is the text's index in texts_, so "US", "FR", "US" give 0, 1, 0 and texts_ ends as
  // "US", "FR". This holds only while nothing else adds to that vector.
  ChannelSearchIndex::FieldValue valueOf(const std::string& text) {
    const auto [found, isNew] = values_.try_emplace(text, static_cast<ChannelSearchIndex::FieldValue>(texts_.size()));
    if (isNew) texts_.push_back(text);
    return found->second;
  }

private:
  std::vector<std::string>& texts_;
  std::unordered_map<std::string, ChannelSearchIndex::FieldValue> values_;
};

// Gives none for a text that is not in the list. build stores the same value for entries that lack
// the field, so the two look alike to a caller.
ChannelSearchIndex::FieldValue find(const std::vector<std::string>& texts, std::string_view text) {
  const auto found = std::find(texts.begin(), texts.end(), text);
  if (found == texts.end()) return ChannelSearchIndex::none;
  return static_cast<ChannelSearchIndex::FieldValue>(found - texts.begin());
}

template <typename T>
std::size_t capacityBytes(const std::vector<T>& elements) {
  return elements.capacity() * sizeof(T);
}

// Longer texts count their heap block with its terminator: a capacity of 30 adds 31 bytes.
std::size_t stringBytes(const std::string& text) {
  // Short texts live inside the string object itself.
  return sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0);
}

}  // namespace

// If the keys of the first entry are "bbc" and "news", the buffer starts with "bbc", NUL, "news",
// NUL; the entry starts at 0, its group at 4 and the next entry at 9. The examples below use these
// numbers.
std::shared_ptr<const ChannelSearchIndex> ChannelSearchIndex::build(const ImmutableList<PlaylistEntry>& list,
                                                                    const LocalizedSearchFolding& folding,
                                                                    const LocalizedComparator& comparator) {
  std::shared_ptr<ChannelSearchIndex> index(new ChannelSearchIndex());
  const std::size_t count = list.size();
  index->entryStarts_.reserve(count + 1);
  index->groupStarts_.reserve(count);
  index->countries_.reserve(count);
  index->groups_.reserve(count);

  DistinctTexts countryCodes(index->distinctCountryCodes_);
  DistinctTexts groupTitles(index->distinctGroups_);
  std::string& keys = index->keys_;
  for (const PlaylistEntry& entry : list) {
    index->entryStarts_.push_back(static_cast<std::uint32_t>(keys.size()));
    folding.appendKey(keys, entry.name);
    keys.push_back('\0');
    // A start too large for 32 bits cannot reach a caller: the buffer only grows, so the size
    // check below throws in the same pass.
    index->groupStarts_.push_back(static_cast<std::uint32_t>(keys.size()));
    if (entry.groupTitle) folding.appendKey(keys, *entry.groupTitle);
    // Written even when there is no group title, so that an empty field has an end too and
    // fieldEnd needs no special case.
    keys.push_back('\0');
    // Positions are 32-bit to keep the index small; the list reader's size
    // limit keeps real lists far below this.
    if (keys.size() > UINT32_MAX) throw std::length_error("channel list too large to index");
    // An absent field is stored as none, while one that is present but empty gets a number like
    // any other text.
    index->countries_.push_back(entry.countryCode ? countryCodes.valueOf(*entry.countryCode) : none);
    index->groups_.push_back(entry.groupTitle ? groupTitles.valueOf(*entry.groupTitle) : none);
  }
  // One closing start past the last entry lets entryStarts_[entry + 1] mark the end of every
  // entry, the last included.
  index->entryStarts_.push_back(static_cast<std::uint32_t>(keys.size()));
  keys.shrink_to_fit();

  // Country codes sort by their names, each name asked for once.
  std::vector<std::string> names;
  names.reserve(index->distinctCountryCodes_.size());
  for (const std::string& code : index->distinctCountryCodes_) names.push_back(ChannelListTexts::countryName(code));
  // Sorts indices rather than the codes, so names and codes stay paired. Codes "US", "DE" with the
  // names "United States", "Germany" give the order 1, 0 and so "DE", "US". Codes whose names
  // compare equal keep their order of appearance.
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return comparator.compare(names[a], names[b]) < 0; });
  std::vector<std::string> sortedCodes;
  sortedCodes.reserve(order.size());
  for (const std::size_t at : order) sortedCodes.push_back(index->distinctCountryCodes_[at]);
  index->sortedCountryCodes_ = ImmutableList<std::string>(std::move(sortedCodes));

  std::vector<std::string> categories;
  // An empty title keeps its number in distinctGroups_ but is not offered as a category.
  for (const std::string& title : index->distinctGroups_)
    if (!title.empty()) categories.push_back(title);
  std::stable_sort(categories.begin(), categories.end(),
                   [&](const std::string& a, const std::string& b) { return comparator.compare(a, b) < 0; });
  index->sortedCategories_ = ImmutableList<std::string>(std::move(categories));
  return index;
}

// The position must lie inside the entry. With a group start of 4 and the next entry at 9,
// position 1 gives 3 and position 5 gives 8, the places of the two NULs.
std::size_t ChannelSearchIndex::fieldEnd(std::size_t position, std::uint32_t entry) const {
  // Each field ends at its NUL.
  return position < groupStarts_[entry] ? groupStarts_[entry] - 1 : entryStarts_[entry + 1] - 1;
}

// memmem compares bare bytes, so a hit needs two more tests: it must end within the field it began
// in, which matters when the query key itself holds a NUL, and its end must not fall inside a
// character.
bool ChannelSearchIndex::matchesAt(std::size_t position, std::size_t keyLength, std::uint32_t entry) const {
  const std::size_t end = position + keyLength;
  return end <= fieldEnd(position, entry) && !LocalizedSearchFolding::endsInsideCharacter(keys_, end);
}

// How many steps of a search pass between two looks at its stop token.
constexpr std::size_t stepsBetweenStopChecks = 4096;

// Gives matching entries in ascending order, each once. An empty key finds nothing. A stop request
// ends the scan with the matches so far, so a caller that may stop has to look at its token before
// using the result.
ChannelSearchIndex::Positions ChannelSearchIndex::search(std::string_view queryKey, std::stop_token stop) const {
  Positions found;
  if (queryKey.empty()) return found;
  const char* const begin = keys_.data();
  const std::size_t total = keys_.size();
  std::uint32_t entry = 0;
  std::size_t from = 0;
  std::size_t steps = 0;
  // One scan of the whole key buffer; after a match the rest of that entry is
  // skipped.
  while (from < total) {
    // Steps count calls of memmem, not bytes, so the token is looked at on every 4096th hit or
    // attempt.
    if (++steps % stepsBetweenStopChecks == 0 && stop.stop_requested()) break;
    const void* hit = ::memmem(begin + from, total - from, queryKey.data(), queryKey.size());
    if (!hit) break;
    const std::size_t position = static_cast<const char*>(hit) - begin;
    // Finds the first start beyond the hit and steps back one: with starts 0, 9, 15, position 10
    // leads to the 15 and so to entry 1. Hits only move forward, so the lookup can begin at the
    // previous entry, and the closing start lies beyond every hit.
    entry = static_cast<std::uint32_t>(
        std::upper_bound(entryStarts_.begin() + entry, entryStarts_.end(), position) - entryStarts_.begin() - 1);
    if (matchesAt(position, queryKey.size(), entry)) {
      found.push_back(entry);
      from = entryStarts_[entry + 1];
    } else {
      // Moves on by a single byte, since a valid hit may overlap the rejected one or follow in the
      // same entry.
      from = position + 1;
    }
  }
  return found;
}

// Scans only the candidates' own bytes, so a hit needs no lookup of its entry. Candidates must be
// entry numbers of this index; the result keeps their order and any duplicates. An empty key finds
// nothing rather than returning the candidates, and a stop returns what was found so far.
ChannelSearchIndex::Positions ChannelSearchIndex::search(std::string_view queryKey, const Positions& candidates,
                                                         std::stop_token stop) const {
  Positions found;
  if (queryKey.empty()) return found;
  const char* const begin = keys_.data();
  std::size_t steps = 0;
  for (const std::uint32_t entry : candidates) {
    std::size_t from = entryStarts_[entry];
    const std::size_t end = entryStarts_[entry + 1];
    while (from < end) {
      if (++steps % stepsBetweenStopChecks == 0 && stop.stop_requested()) return found;
      const void* hit = ::memmem(begin + from, end - from, queryKey.data(), queryKey.size());
      if (!hit) break;
      const std::size_t position = static_cast<const char*>(hit) - begin;
      if (matchesAt(position, queryKey.size(), entry)) {
        found.push_back(entry);
        break;
      }
      from = position + 1;
    }
  }
  return found;
}

// Adds up the key bytes of the candidates, NULs included, and gives up once the limit is passed.
// Two candidates of 9 and 6 bytes fit a limit of 15 but not one of 12.
bool ChannelSearchIndex::searchReadsAtMost(std::size_t bytes, const Positions& candidates) const {
  std::size_t read = 0;
  for (const std::uint32_t entry : candidates) {
    read += entryStarts_[entry + 1] - entryStarts_[entry];
    if (read > bytes) return false;
  }
  return true;
}

ChannelSearchIndex::FieldValue ChannelSearchIndex::countryValue(std::string_view code) const {
  return find(distinctCountryCodes_, code);
}

ChannelSearchIndex::FieldValue ChannelSearchIndex::groupValue(std::string_view title) const {
  return find(distinctGroups_, title);
}

// An estimate from capacities, not an exact measure of the allocator's use.
std::size_t ChannelSearchIndex::memoryUsage() const {
  std::size_t bytes = sizeof(*this) + keys_.capacity() + capacityBytes(entryStarts_) + capacityBytes(groupStarts_) +
                      capacityBytes(countries_) + capacityBytes(groups_) +
                      capacityBytes(distinctCountryCodes_) + capacityBytes(distinctGroups_);
  // The string objects themselves are already in capacityBytes, so only their heap blocks are
  // added here. The sorted lists below were not counted yet and add both.
  for (const auto* texts : {&distinctCountryCodes_, &distinctGroups_})
    for (const std::string& text : *texts) bytes += stringBytes(text) - sizeof(std::string);
  for (const auto* texts : {&sortedCountryCodes_, &sortedCategories_})
    for (const std::string& text : *texts) bytes += stringBytes(text);
  return bytes;
}
