/*
 * Keeps the streams in a slot array where a newer entry takes a higher slot, and a move to the top
 * frees the old slot and takes the next one at top_. The count tree taken_ turns slots into list
 * positions and back without walking the array. The key and name indexes point into entries_, and
 * stamps tell which of two matches stands higher. Slots, tree, size_ and both indexes describe the
 * same entries, so a change to one must reach the others.
 */
#include "V3E8Vadazoz/engine/DetectedStreamList.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Slots are never fewer than this, so a short list repacks seldom.
constexpr std::size_t fewestSlots = 64;

}  // namespace

DetectedStreamList::Iterator::Iterator(const DetectedStreamList* list, std::size_t slot)
    : list_(list), slot_(slot) {
  skipFreeSlots();
}

const DetectedStream& DetectedStreamList::Iterator::operator*() const { return list_->slots_[slot_ - 1]->stream; }

DetectedStreamList::Iterator& DetectedStreamList::Iterator::operator++() {
  --slot_;
  skipFreeSlots();
  return *this;
}

void DetectedStreamList::Iterator::skipFreeSlots() {
  while (slot_ > 0 && list_->slots_[slot_ - 1] == nullptr) --slot_;
}

// Position 0 is the newest, which is the highest rank: with 3 entries, position 0 asks for rank 3
// and position 2 for rank 1. `position` must be below size().
const DetectedStream& DetectedStreamList::operator[](std::size_t position) const {
  return slots_[slotOfRank(size_ - position)]->stream;
}

DetectedStreamList::Handle DetectedStreamList::firstMatch(std::string_view key,
                                                          const std::optional<std::string>& name) const {
  Entry* byKey = nullptr;
  if (const auto found = byKey_.find(key); found != byKey_.end()) byKey = found->second;
  Entry* byName = nullptr;
  if (name) {
    // Several entries may share a name; the map is ordered by stamp, so its last one is the
    // nearest to the top.
    if (const auto found = byName_.find(*name); found != byName_.end()) byName = found->second.rbegin()->second;
  }
  if (byKey == nullptr || byName == nullptr) return byKey != nullptr ? byKey : byName;
  // Whichever stands higher in the list is met first by a scan from the top.
  return byKey->stamp >= byName->stamp ? byKey : byName;
}

const DetectedStream& DetectedStreamList::stream(Handle entry) const { return entry->stream; }

// Entries in higher slots are those not counted through this one. With slots 0, 1 and 2 taken,
// slot 2 gives 3 - 3 = 0 and slot 0 gives 3 - 1 = 2.
std::size_t DetectedStreamList::positionOf(Handle entry) const { return size_ - takenThrough(entry->slot); }

void DetectedStreamList::insertFirst(DetectedStream stream, std::string key) {
  Entry& entry = entries_.emplace_back(Entry{std::move(stream), std::move(key)});
  // The index holds a view of the entry's own key, not of the parameter, so that key must not
  // change while the entry is listed.
  byKey_.emplace(entry.key, &entry);
  place(entry);
  indexName(entry);
}

std::size_t DetectedStreamList::refresh(Handle entry, std::chrono::system_clock::time_point detectedAt,
                                        std::optional<DetectedStream::StreamType> type,
                                        std::optional<std::string> name) {
  const std::size_t previous = positionOf(entry);
  // The name index is reached through the old name and the old stamp, so the entry leaves it
  // before either changes. The position, too, is read before the slot is freed.
  unindexName(*entry);
  unplace(*entry);
  DetectedStream& stream = entry->stream;
  stream.detectedAt = detectedAt;
  if (type) stream.type = *type;
  if (name) stream.displayName = std::move(name);
  place(*entry);
  indexName(*entry);
  return previous;
}

void DetectedStreamList::clear() {
  // The index goes before the entries, as its keys are views into them.
  byKey_.clear();
  byName_.clear();
  slots_.clear();
  taken_.clear();
  entries_.clear();
  top_ = 0;
  size_ = 0;
}

void DetectedStreamList::place(Entry& entry) {
  // Repacking comes before the entry gets its slot, since it renumbers the slots and replaces the
  // array. An entry being moved is already out of the array then, so it is not packed twice.
  if (top_ == slots_.size()) repack();
  entry.slot = top_++;
  entry.stamp = nextStamp_++;
  slots_[entry.slot] = &entry;
  addToCount(entry.slot, 1);
  ++size_;
}

void DetectedStreamList::unplace(Entry& entry) {
  slots_[entry.slot] = nullptr;
  addToCount(entry.slot, -1);
  --size_;
}

// Closes the gaps moves left and keeps as many free slots above as there are
// entries, so the next repack is at least as many moves away: each move
// costs a constant share of it.
void DetectedStreamList::repack() {
  // For 100 entries this gives 201 slots, 101 of them free; for 10 entries the minimum of 64
  // applies. The extra one keeps a slot free above the packed entries.
  const std::size_t slotCount = std::max(fewestSlots, 2 * size_ + 1);
  std::vector<Entry*> packed;
  packed.reserve(slotCount);
  for (Entry* entry : slots_) {
    if (entry == nullptr) continue;
    entry->slot = packed.size();
    packed.push_back(entry);
  }
  top_ = packed.size();
  packed.resize(slotCount, nullptr);
  slots_ = std::move(packed);
  // The count tree in linear time: each node hands its sum to its parent.
  taken_.assign(slotCount + 1, 0);
  // The packed entries fill the lowest slots without gaps, so exactly the first top_ nodes start
  // at 1.
  for (std::size_t i = 1; i <= top_; ++i) taken_[i] = 1;
  for (std::size_t i = 1; i <= slotCount; ++i) {
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= slotCount) taken_[parent] += taken_[i];
  }
}

void DetectedStreamList::addToCount(std::size_t slot, int delta) {
  // Slot n is node n + 1, and `i & (~i + 1)` is the lowest set bit of i. Adding it climbs to the
  // next node whose range covers the slot: slot 4 updates nodes 5, 6, 8, 16 and so on.
  for (std::size_t i = slot + 1; i < taken_.size(); i += i & (~i + 1)) {
    taken_[i] = static_cast<std::uint32_t>(static_cast<int>(taken_[i]) + delta);
  }
}

std::size_t DetectedStreamList::takenThrough(std::size_t slot) const {
  std::size_t count = 0;
  // Removing the lowest set bit steps to the range just below: slot 4 sums nodes 5 and 4, which
  // cover slots 4 and 0 to 3.
  for (std::size_t i = slot + 1; i > 0; i -= i & (~i + 1)) count += taken_[i];
  return count;
}

std::size_t DetectedStreamList::slotOfRank(std::size_t rank) const {
  const std::size_t nodes = taken_.size() - 1;
  std::size_t at = 0;
  // Descends by powers of two, skipping each range that holds fewer than `rank` entries. With
  // slots 0 and 2 taken, rank 2 skips node 2 (one entry), leaving rank 1; node 3 is not skipped,
  // so the answer is slot 2. The nodes skipped equal the slot number, as nodes count from 1.
  for (std::size_t step = std::bit_floor(nodes); step > 0; step >>= 1) {
    if (at + step <= nodes && taken_[at + step] < rank) {
      at += step;
      rank -= taken_[at];
    }
  }
  return at;
}

void DetectedStreamList::indexName(Entry& entry) {
  if (entry.stream.displayName) byName_[*entry.stream.displayName].emplace(entry.stamp, &entry);
}

void DetectedStreamList::unindexName(const Entry& entry) {
  if (!entry.stream.displayName) return;
  const auto found = byName_.find(*entry.stream.displayName);
  if (found == byName_.end()) return;
  found->second.erase(entry.stamp);
  // An emptied name is dropped, because firstMatch takes the last element of whatever map it
  // finds.
  if (found->second.empty()) byName_.erase(found);
}
