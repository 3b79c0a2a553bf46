#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "V3E8Vadazoz/engine/DetectedStream.h"

// A tab's detected streams, newest first, with an index by address key and
// by name and a count tree over the order, so that finding a match, moving it
// to the top and telling a view where it stood each take logarithmic time:
// a page that reports thousands of addresses never makes one report cost the
// length of the list. Every address key is listed at most once.
//
// Main thread only, like the monitor that owns it.
class DetectedStreamList {
  struct Entry;

public:
  // An entry of this list, valid until clear().
  using Handle = Entry*;

  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DetectedStream;
    using difference_type = std::ptrdiff_t;
    using pointer = const DetectedStream*;
    using reference = const DetectedStream&;

    reference operator*() const;
    pointer operator->() const { return &**this; }
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

  private:
    friend class DetectedStreamList;
    Iterator(const DetectedStreamList* list, std::size_t slot);
    void skipFreeSlots();
    const DetectedStreamList* list_ = nullptr;
    // One past the slot read next; 0 is the end.
    std::size_t slot_ = 0;
  };

  DetectedStreamList() = default;
  DetectedStreamList(const DetectedStreamList&) = delete;
  DetectedStreamList& operator=(const DetectedStreamList&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The entry at `position`, 0 being the newest.
  const DetectedStream& operator[](std::size_t position) const;
  // Newest first.
  Iterator begin() const { return Iterator(this, top_); }
  Iterator end() const { return Iterator(this, 0); }

  // The first entry in list order whose address key is `key` or, when `name`
  // is given, whose name is `name`; null when none is.
  Handle firstMatch(std::string_view key, const std::optional<std::string>& name) const;
  const DetectedStream& stream(Handle entry) const;
  std::size_t positionOf(Handle entry) const;

  // Lists `stream` first under the address key `key`, which no entry holds yet.
  void insertFirst(DetectedStream stream, std::string key);
  // Sets the entry's detection time, its type and its name where given, and
  // moves it to the top. Returns where it stood before.
  std::size_t refresh(Handle entry, std::chrono::system_clock::time_point detectedAt,
                      std::optional<DetectedStream::StreamType> type, std::optional<std::string> name);
  void clear();

private:
  struct Entry {
    DetectedStream stream;
    std::string key;
    // Grows with every move to the top: the larger, the nearer the top.
    std::uint64_t stamp = 0;
    std::size_t slot = 0;
  };

  void place(Entry& entry);
  void unplace(Entry& entry);
  void repack();
  void addToCount(std::size_t slot, int delta);
  // How many of the slots up to and including `slot` are taken.
  std::size_t takenThrough(std::size_t slot) const;
  // The slot of the `rank`-th taken slot from the bottom, from 1.
  std::size_t slotOfRank(std::size_t rank) const;
  void indexName(Entry& entry);
  void unindexName(const Entry& entry);

  // Stable addresses for the indexes; entries only go all at once.
  std::deque<Entry> entries_;
  // Entries by slot, oldest at the bottom; null for a slot an entry left.
  std::vector<Entry*> slots_;
  // A count tree over slots_ (Fenwick, from index 1).
  std::vector<std::uint32_t> taken_;
  std::size_t top_ = 0;
  std::size_t size_ = 0;
  std::uint64_t nextStamp_ = 0;
  std::unordered_map<std::string_view, Entry*> byKey_;
  // Only named entries, by stamp.
  std::unordered_map<std::string, std::map<std::uint64_t, Entry*>> byName_;
};
