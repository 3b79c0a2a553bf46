/*
 * Keeps the website list and its dedupe keys as two parallel sequences and stores each change. A
 * change copies the published list, edits the copy, with keys_ alongside when entries move, come
 * or go, and hands it to publishAndPersist, which publishes it and queues its encoding; keys_ must
 * match the copy by then. The constructor loads the stored list, and a value it cannot use is only
 * flagged there, then put aside by the first write. Imports parse and merge on a worker with keys
 * of their own and touch the members only back on the main loop.
 */
#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"
#include "platform/AtomicFileWriter.h"
#include "platform/LocalFile.h"
#include "platform/Text.h"

namespace {

// Stays at the largest 64-bit value, since adding one there would be signed overflow, which is
// undefined. A count of 4 gives 5.
std::int64_t counted(std::int64_t count) {
  return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

// A title of nothing but whitespace counts as none, so callers test one optional and need no check
// for empty text.
std::optional<std::string> trimmedTitle(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(*title);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The given title, else the address's host, else the address.
std::string titleOrHost(std::optional<std::string> title, const std::string& address) {
  if (title) return std::move(*title);
  // An empty host is passed over too, so that it does not become a blank title.
  if (auto host = SavedWebsiteAddress::host(address); host && !host->empty()) return std::move(*host);
  return address;
}

std::string hostOrAddress(const std::string& address) {
  return SavedWebsiteAddress::host(address).value_or(address);
}

UserDefaults::Bytes bytesOf(const std::string& text) { return UserDefaults::Bytes(text.begin(), text.end()); }

// Runs on the write queue, before the first write replaces the value. An
// earlier copy is never replaced: the first free key is taken.
void keepUnreadableValue(UserDefaults& defaults) {
  std::string key = SnifferSavedWebsiteStore::unreadableKey;
  // The first copy takes the plain key, the second the key ending in "-2", the third "-3".
  for (int number = 2; defaults.contains(key); ++number) {
    key = std::string(SnifferSavedWebsiteStore::unreadableKey) + "-" + Text::formatInteger(number);
  }
  defaults.copy(SnifferSavedWebsiteStore::defaultsKey, key);
}

}  // namespace

// One usable record of an import file, with address, key and title already worked out on the
// worker. A second merge on the main loop then has no addresses left to parse.
struct SnifferSavedWebsiteStore::ImportedRecord {
  std::string address;
  std::string key;
  std::string title;
  double savedAt = 0;
  bool isFavorite = false;
  std::int64_t visitCount = 1;
  // The id the record gets when it becomes a new entry.
  Uuid newId;
};

// Has three outcomes: readError set, neither form (usable false), or usable with both the records
// and a finished merge.
struct SnifferSavedWebsiteStore::ImportResult {
  std::optional<std::string> readError;
  // False when the file is in neither form.
  bool usable = false;
  // Kept beside the finished merge, because importWebsites merges them again when the list has
  // changed in the meantime.
  std::vector<ImportedRecord> records;
  // The list the import started from with the records merged, and its keys.
  std::vector<SnifferSavedWebsite> merged;
  std::vector<std::string> mergedKeys;
};

double SnifferSavedWebsiteStore::systemNow() { return secondsSinceReferenceDate(std::chrono::system_clock::now()); }

SnifferSavedWebsiteStore::SnifferSavedWebsiteStore(UserDefaults& defaults, SerialQueue& writes, Scheduler& scheduler,
                                                   Clock clock)
    : ObservableObject(scheduler), websites(*this, {}), defaults_(defaults), clock_(std::move(clock)),
      writes_(writes) {
  load();
}

// Ends the token an import in progress holds, so that its completion does not reach into a
// destroyed store.
SnifferSavedWebsiteStore::~SnifferSavedWebsiteStore() { lifetime_.end(); }

// No stored value is the ordinary first start and raises no flag. A value that is not data, does
// not decode or holds plain addresses raises hasUnreadableValue_. An empty array counts as records
// and gives an empty list without the flag.
void SnifferSavedWebsiteStore::load() {
  if (!defaults_.contains(defaultsKey)) return;
  if (const auto data = defaults_.data(defaultsKey)) {
    const std::string_view json(reinterpret_cast<const char*>(data->data()), data->size());
    if (auto contents = SavedWebsiteJson::decode(json); contents && !contents->holdsAddresses) {
      keys_.reserve(contents->websites.size());
      // Keys are made before the records are moved away below, one for each record even when two
      // share a key, so that the indexes of both sequences agree.
      for (const auto& website : contents->websites) keys_.push_back(SavedWebsiteAddress::dedupeKey(website.urlString));
      websites.set(ImmutableList<SnifferSavedWebsite>(std::move(contents->websites)));
      return;
    }
  }
  hasUnreadableValue_ = true;
}

// Searches in list order, so of several entries with one key the topmost is found. The position
// holds for the published list and for a fresh copy of it.
std::size_t SnifferSavedWebsiteStore::indexOfKey(const std::string& key) const {
  const auto found = std::find(keys_.begin(), keys_.end(), key);
  return found == keys_.end() ? std::string::npos : static_cast<std::size_t>(found - keys_.begin());
}

std::size_t SnifferSavedWebsiteStore::indexOfId(const Uuid& id) const {
  const auto& list = websites.get();
  const auto found = std::find_if(list.begin(), list.end(), [&](const SnifferSavedWebsite& w) { return w.id == id; });
  return found == list.end() ? std::string::npos : static_cast<std::size_t>(found - list.begin());
}

// Rotating the range that ends just past `index` puts that entry first and shifts those above it
// down by one: index 2 of A B C D gives C A B D. The keys take the same rotation, or keys_ would
// describe the wrong entries. `index` must be below the list's size.
void SnifferSavedWebsiteStore::moveToFront(std::vector<SnifferSavedWebsite>& list, std::size_t index) {
  std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(index),
              list.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  std::rotate(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(index),
              keys_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

void SnifferSavedWebsiteStore::insertAtFront(std::vector<SnifferSavedWebsite>& list, SnifferSavedWebsite website,
                                             std::string key) {
  list.insert(list.begin(), std::move(website));
  keys_.insert(keys_.begin(), std::move(key));
}

void SnifferSavedWebsiteStore::recordVisit(const std::string& urlString, const std::optional<std::string>& title) {
  bringToTop(urlString, title, false, Touch::visit);
}

void SnifferSavedWebsiteStore::save(const std::string& urlString, const std::optional<std::string>& title,
                                    bool isFavorite) {
  bringToTop(urlString, title, isFavorite, Touch::save);
}

void SnifferSavedWebsiteStore::bringToTop(const std::string& urlString, const std::optional<std::string>& title,
                                          bool isFavorite, Touch touch) {
  // An address that does not normalize leaves the list as it is and queues no write.
  const auto address = SavedWebsiteAddress::normalized(urlString);
  if (!address) return;
  std::string key = SavedWebsiteAddress::dedupeKey(*address);
  // Room for a new entry, so that inserting it moves the list only once.
  std::vector<SnifferSavedWebsite> list;
  list.reserve(websites->size() + 1);
  list.assign(websites->begin(), websites->end());
  auto given = trimmedTitle(title);
  if (const std::size_t index = indexOfKey(key); index != std::string::npos) {
    SnifferSavedWebsite& entry = list[index];
    // A save replaces the address, and the title if one is given, and can raise the favourite flag
    // but not lower it. A visit leaves address and flag alone.
    if (touch == Touch::save) {
      if (given) entry.title = std::move(*given);
      // The key stays right without an update: the entry was found by the key of this very
      // address.
      entry.urlString = *address;
      entry.isFavorite = entry.isFavorite || isFavorite;
    } else if (given && (entry.title.empty() || entry.title == entry.urlString ||
                         entry.title == hostOrAddress(entry.urlString))) {
      // A visit fills in only a title that is none of the user's own.
      entry.title = std::move(*given);
    }
    entry.savedAt = clock_();
    entry.visitCount = counted(entry.visitCount);
    // Must follow the edits, because `entry` refers to a slot, and the rotation can put another
    // website there.
    moveToFront(list, index);
  } else {
    insertAtFront(list,
                  {Uuid::random(), titleOrHost(std::move(given), *address), *address, clock_(), isFavorite, 1},
                  std::move(key));
  }
  // The touched entry now stands first, so it is within the history limit; what goes is taken from
  // the bottom.
  trim(list, keys_);
  publishAndPersist(std::move(list));
}

// A known website keeps its place, savedAt and visitCount. A missing one goes through save, so it
// lands on top with a count of 1.
void SnifferSavedWebsiteStore::toggleFavorite(const std::string& urlString, const std::optional<std::string>& title) {
  const auto address = SavedWebsiteAddress::normalized(urlString);
  if (!address) return;
  const std::size_t index = indexOfKey(SavedWebsiteAddress::dedupeKey(*address));
  if (index == std::string::npos) {
    save(*address, title, true);
    return;
  }
  std::vector<SnifferSavedWebsite> list = websites->elements();
  list[index].isFavorite = !list[index].isFavorite;
  publishAndPersist(std::move(list));
}

void SnifferSavedWebsiteStore::toggleFavorite(const Uuid& id) {
  const std::size_t index = indexOfId(id);
  // An unknown id publishes and writes nothing.
  if (index == std::string::npos) return;
  std::vector<SnifferSavedWebsite> list = websites->elements();
  list[index].isFavorite = !list[index].isFavorite;
  publishAndPersist(std::move(list));
}

// Looks beyond the first entry with the key: a loaded list can hold a key twice, and one favourite
// among them is enough.
bool SnifferSavedWebsiteStore::isFavorite(const std::string& urlString) const {
  const auto address = SavedWebsiteAddress::normalized(urlString);
  if (!address) return false;
  const std::string key = SavedWebsiteAddress::dedupeKey(*address);
  const auto& list = websites.get();
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    if (keys_[index] == key && list[index].isFavorite) return true;
  }
  return false;
}

// Closes the gaps in list and keys in one pass. `keep` is asked in rising order, before the slot
// at its index is moved from, so it may read list[index] but not the slots below. Keeping 0 and 2
// of three entries moves entry 2 to slot 1 and cuts both sequences to two.
void SnifferSavedWebsiteStore::keepOnly(std::vector<SnifferSavedWebsite>& list, std::vector<std::string>& keys,
                                        const std::function<bool(std::size_t index)>& keep) {
  std::size_t kept = 0;
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (!keep(index)) continue;
    if (kept != index) {
      list[kept] = std::move(list[index]);
      keys[kept] = std::move(keys[index]);
    }
    ++kept;
  }
  list.resize(kept);
  keys.resize(kept);
}

// Each entry with this id goes. An unknown id leaves the contents alone, yet the list is still
// published and written.
void SnifferSavedWebsiteStore::remove(const Uuid& id) {
  std::vector<SnifferSavedWebsite> list = websites->elements();
  keepOnly(list, keys_, [&](std::size_t index) { return list[index].id != id; });
  publishAndPersist(std::move(list));
}

void SnifferSavedWebsiteStore::removeAll(Removal removal) {
  // Stays empty when everything is removed, so an empty list is stored in place of the old one;
  // the key itself is not deleted.
  std::vector<SnifferSavedWebsite> list;
  if (removal == Removal::onlyHistory) {
    list = websites->elements();
    keepOnly(list, keys_, [&](std::size_t index) { return list[index].isFavorite; });
  } else {
    keys_.clear();
  }
  publishAndPersist(std::move(list));
}

void SnifferSavedWebsiteStore::trim(std::vector<SnifferSavedWebsite>& list, std::vector<std::string>& keys) {
  // The history entries past the first maxHistoryCount go, unless an entry
  // that stays has the same id. Usually one entry goes: the passes below
  // compare ids only with the few that may go.
  std::vector<std::size_t> beyond;
  std::size_t history = 0;
  for (std::size_t index = 0; index < list.size(); ++index) {
    // Favourites do not advance the counter. With 101 history entries among some favourites, only
    // the lowest history entry is noted.
    if (!list[index].isFavorite && ++history > maxHistoryCount) beyond.push_back(index);
  }
  if (beyond.empty()) return;
  std::vector<Uuid> goingIds;
  goingIds.reserve(beyond.size());
  for (const std::size_t index : beyond) goingIds.push_back(list[index].id);
  // Both id lists are sorted because binary_search requires it.
  std::sort(goingIds.begin(), goingIds.end());
  std::vector<Uuid> keptIds;
  history = 0;
  for (const auto& website : list) {
    // Repeats the count of the first pass with the test turned round, so it is true exactly for
    // the entries not in `beyond`.
    const bool kept = website.isFavorite || ++history <= maxHistoryCount;
    if (kept && std::binary_search(goingIds.begin(), goingIds.end(), website.id)) keptIds.push_back(website.id);
  }
  std::sort(keptIds.begin(), keptIds.end());
  std::vector<bool> going(list.size(), false);
  // Settled for all entries before keepOnly starts moving them between slots. An entry beyond the
  // limit stays if its id is among the kept ones.
  for (const std::size_t index : beyond) going[index] = !std::binary_search(keptIds.begin(), keptIds.end(), list[index].id);
  keepOnly(list, keys, [&](std::size_t index) { return !going[index]; });
}

// keys_ must already describe `list` here; nothing below rebuilds it.
void SnifferSavedWebsiteStore::publishAndPersist(std::vector<SnifferSavedWebsite> list) {
  // The list replaced is freed by the write, off the main loop: thousands of
  // entries take a while to free.
  ImmutableList<SnifferSavedWebsite> replaced = websites.get();
  websites.set(ImmutableList<SnifferSavedWebsite>(std::move(list)));
  persist(std::move(replaced));
}

void SnifferSavedWebsiteStore::persist(ImmutableList<SnifferSavedWebsite> replaced) {
  // The published list never changes, so the write shares it: later changes
  // make new lists and never meet an encoding in progress.
  const ImmutableList<SnifferSavedWebsite> copy = websites.get();
  // Read and cleared before the write is queued, so only the first write after a failed load puts
  // the old value aside.
  const bool keepAside = std::exchange(hasUnreadableValue_, false);
  // Captures the defaults and the lists but not the store, so the write does not depend on the
  // store being alive.
  writes_.submit([&defaults = defaults_, copy, keepAside, replaced = std::move(replaced)]() mutable {
    replaced = {};
    // Has to come before setData, which overwrites the value to be copied.
    if (keepAside) keepUnreadableValue(defaults);
    defaults.setData(defaultsKey, bytesOf(SavedWebsiteJson::encode(copy.elements(), SavedWebsiteJson::Layout::compact)));
  });
}

void SnifferSavedWebsiteStore::exportWebsites(const std::filesystem::path& file,
                                              std::function<void(const std::optional<std::string>& error)> done) {
  // The file shows the list as it was at the call; later changes publish new lists and do not
  // reach it.
  const ImmutableList<SnifferSavedWebsite> copy = websites.get();
  scheduler().runInBackground(
      [copy, file]() -> std::optional<std::string> {
        return AtomicFileWriter::replaceContents(
            file, SavedWebsiteJson::encode(copy.elements(), SavedWebsiteJson::Layout::prettySorted));
      },
      [done = std::move(done)](std::optional<std::string> error) {
        // Touches no state of the store, so this completion needs no lifetime token, unlike the
        // import's.
        if (error) std::cout << exportFailedLine << *error << std::endl;
        if (done) done(error);
      });
}

// Works from its arguments alone, since the members belong to the main thread. That is why the
// keys of `base` are computed afresh and not taken from keys_.
SnifferSavedWebsiteStore::ImportResult SnifferSavedWebsiteStore::readImport(
    const std::filesystem::path& file, const Clock& clock, const ImmutableList<SnifferSavedWebsite>& base) {
  ImportResult result;
  std::vector<std::uint8_t> bytes;
  if (auto error = LocalFile::readAll(file, bytes, largestImport)) {
    result.readError = std::move(error);
    return result;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto contents = SavedWebsiteJson::decode(Text::strippingByteOrderMark(text));
  // Leaves both readError and usable unset, which the completion takes as nothing to change and
  // nothing to print.
  if (!contents) return result;
  result.usable = true;
  const auto add = [&result](std::string address, const std::optional<std::string>& title, double savedAt,
                             bool isFavorite, std::int64_t visitCount) {
    std::optional<std::string> candidate = trimmedTitle(title);
    // A title that only repeats the address counts as none, so the record is shown by its host
    // instead.
    if (candidate && *candidate == address) candidate.reset();
    // Key and title are derived first, because the address is moved into the record afterwards.
    std::string key = SavedWebsiteAddress::dedupeKey(address);
    std::string shown = titleOrHost(std::move(candidate), address);
    result.records.push_back(
        {std::move(address), std::move(key), std::move(shown), savedAt, isFavorite, visitCount, Uuid::random()});
  };
  if (contents->holdsAddresses) {
    // Read once, so all addresses of one file get the same savedAt.
    const double now = clock();
    for (const auto& text : contents->addresses) {
      // An address that does not normalize is skipped and the others still count. Those taken
      // become favourites with a visit count of 1.
      if (auto address = SavedWebsiteAddress::normalized(text)) add(std::move(*address), std::nullopt, now, true, 1);
    }
  } else {
    for (const auto& website : contents->websites) {
      if (auto address = SavedWebsiteAddress::normalized(website.urlString)) {
        add(std::move(*address), website.title, website.savedAt, website.isFavorite, website.visitCount);
      }
    }
  }
  result.merged = base.elements();
  result.mergedKeys.reserve(result.merged.size());
  for (const auto& website : result.merged) result.mergedKeys.push_back(SavedWebsiteAddress::dedupeKey(website.urlString));
  merge(result.merged, result.mergedKeys, result.records);
  return result;
}

void SnifferSavedWebsiteStore::importWebsites(const std::filesystem::path& file, std::function<void()> done) {
  ImmutableList<SnifferSavedWebsite> base = websites.get();
  scheduler().runInBackground(
      [file, clock = clock_, base] { return readImport(file, clock, base); },
      [this, token = lifetime_.token(), base, done = std::move(done)](ImportResult result) mutable {
        // The store may be gone by the time the worker finishes. The token is tested before any
        // member is used, and `done` does not run in that case.
        if (!token) return;
        if (result.readError) {
          std::cout << importFailedLine << *result.readError << std::endl;
        } else if (result.usable && websites.get() == base) {
          // Drops this completion's hold on the old list, so that it does not outlast the write
          // meant to free it.
          base = {};
          // Valid only together with result.merged: the worker built the two in step, and they
          // replace the members as a pair.
          keys_ = std::move(result.mergedKeys);
          publishAndPersist(std::move(result.merged));
        } else if (result.usable) {
          // The list changed during the import, so the worker's merge would undo that change. The
          // same records, with the ids already drawn, are merged into the current list.
          std::vector<SnifferSavedWebsite> list = websites->elements();
          merge(list, keys_, result.records);
          publishAndPersist(std::move(list));
        }
        if (done) done();
      });
}

void SnifferSavedWebsiteStore::merge(std::vector<SnifferSavedWebsite>& list, std::vector<std::string>& keys,
                                     const std::vector<ImportedRecord>& records) {
  // The first entry of each key; every entry added here lies above them all.
  std::unordered_map<std::string_view, std::size_t> stored;
  stored.reserve(keys.size());
  // emplace keeps the value already there, so a repeated key leads to its topmost entry, as in
  // indexOfKey.
  for (std::size_t index = 0; index < keys.size(); ++index) stored.emplace(keys[index], index);
  std::vector<SnifferSavedWebsite> added;
  std::vector<std::string> addedKeys;
  std::unordered_map<std::string_view, std::size_t> addedIndex;

  for (const auto& record : records) {
    SnifferSavedWebsite* entry = nullptr;
    // Finds a record whose key came earlier in the same file, so repeats there become one entry.
    // The pointer is looked up afresh for each record, since push_back may move the elements of
    // `added`.
    if (const auto found = addedIndex.find(record.key); found != addedIndex.end()) {
      entry = &added[found->second];
    } else if (const auto old = stored.find(record.key); old != stored.end()) {
      entry = &list[old->second];
    }
    if (entry) {
      // A matched entry keeps its id, address and place, and its title unless that is empty or
      // just the address.
      if (entry->title.empty() || entry->title == entry->urlString) entry->title = record.title;
      entry->isFavorite = entry->isFavorite || record.isFavorite;
      // Takes the larger count, not the sum, so importing the same file twice does not inflate it:
      // 5 and 3 give 5.
      entry->visitCount = std::max(entry->visitCount, record.visitCount);
      entry->savedAt = std::max(entry->savedAt, record.savedAt);
      continue;
    }
    // The map's view points into `records`, which does not change here; a view into addedKeys
    // could dangle when that vector grows.
    addedIndex.emplace(record.key, added.size());
    added.push_back({record.newId, record.title, record.address, record.savedAt, record.isFavorite,
                     std::max<std::int64_t>(record.visitCount, 1)});
    addedKeys.push_back(record.key);
  }

  // New entries went to the top as they were met: the last one first.
  stored.clear();
  // New records A, B, C end up as C, B, A above the old list. The keys are reversed and joined in
  // the same way to stay parallel.
  std::reverse(added.begin(), added.end());
  std::reverse(addedKeys.begin(), addedKeys.end());
  added.insert(added.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  addedKeys.insert(addedKeys.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
  list = std::move(added);
  keys = std::move(addedKeys);
  // Runs once at the end, so the limit applies to the final order. Of 150 new history records with
  // distinct ids, the last 100 in the file stay.
  trim(list, keys);
}
