/*
 * Keeps an observable list of saved stream links in step with one settings value. The constructor
 * decodes that value once; after that the list in memory leads, and a change publishes the new
 * list first and then has persist() encode it whole. A stored value that cannot be decoded is only
 * flagged by load(). The first persist() copies it to a spare key before overwriting it, so merely
 * starting the app changes nothing on disk.
 */
#include "playback/LocalM3UStore.h"

#include <algorithm>

#include "platform/Text.h"

LocalM3UStore& LocalM3UStore::shared() {
  static LocalM3UStore store(UserDefaults::standard());
  return store;
}

LocalM3UStore::LocalM3UStore(UserDefaults& defaults, Scheduler& scheduler)
    : ObservableObject(scheduler), defaults_(defaults) {
  load();
}

void LocalM3UStore::load() {
  // A missing key is an ordinary first start: the flag stays false and nothing is copied aside
  // later.
  if (!defaults_.contains(defaultsKey)) return;
  if (auto data = defaults_.data(defaultsKey)) {
    const std::string_view json(reinterpret_cast<const char*>(data->data()), data->size());
    if (auto decoded = decodePlaylistEntries(json)) {
      entries.set(std::move(*decoded));
      return;
    }
  }
  // Not data, or data that does not decode: the list starts empty, and the
  // value is kept aside before anything overwrites it.
  hasUnreadableValue_ = true;
}

void LocalM3UStore::keepUnreadableValue() {
  if (!hasUnreadableValue_) return;
  // Cleared so that the copy happens once; after the first persist() the key holds this store's
  // own list.
  hasUnreadableValue_ = false;
  // Never replace an earlier copy: take the first free key.
  std::string key = unreadableKey;
  // With the plain key and "-2" taken, the loop stops at "-3".
  for (int number = 2; defaults_.contains(key); ++number) key = std::string(unreadableKey) + "-" + Text::formatInteger(number);
  // A getter answers only for its own type, so at most one branch runs and the copy keeps the type
  // of the original.
  if (auto data = defaults_.data(defaultsKey)) {
    defaults_.setData(key, *data);
  } else if (auto text = defaults_.string(defaultsKey)) {
    defaults_.setString(key, *text);
  } else if (auto number = defaults_.number(defaultsKey)) {
    defaults_.setNumber(key, *number);
  } else if (auto flag = defaults_.boolean(defaultsKey)) {
    defaults_.setBoolean(key, *flag);
  }
}

void LocalM3UStore::persist() {
  // Has to come before setData(), which overwrites the value being copied.
  keepUnreadableValue();
  const std::string json = encodePlaylistEntries(entries.get());
  defaults_.setData(defaultsKey, UserDefaults::Bytes(json.begin(), json.end()));
}

bool LocalM3UStore::contains(const Url& url) const {
  const auto& list = entries.get();
  return std::any_of(list.begin(), list.end(), [&](const PlaylistEntry& entry) { return entry.url == url; });
}

void LocalM3UStore::save(const Url& url, const std::optional<std::string>& name) {
  // The root path "/" is no file name: such an address is named after its host.
  const std::string component = url.lastPathComponent() == "/" ? std::string() : url.lastPathComponentDeletingExtension();
  std::string chosen;
  if (name && !Text::trimmedWhitespaceAndNewlines(*name).empty()) {
    chosen = *name;
  } else if (!component.empty()) {
    chosen = component;
  } else if (auto host = url.host()) {
    chosen = *host;
  } else {
    chosen = "Stream";
  }
  std::string trimmed(Text::trimmedWhitespaceAndNewlines(chosen));
  // A component of nothing but whitespace passes the empty test above and trims to nothing; the
  // name is then that component untrimmed.
  if (trimmed.empty()) trimmed = component;
  add(PlaylistEntry{Uuid::random(), std::move(trimmed), url, std::nullopt, std::nullopt, std::nullopt});
}

void LocalM3UStore::add(PlaylistEntry entry) {
  auto list = entries.get();
  auto same = std::find_if(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.url == entry.url; });
  // The new entry brings its own id, so the id of the erased one no longer finds anything.
  if (same != list.end()) list.erase(same);
  list.insert(list.begin(), std::move(entry));
  entries.set(std::move(list));
  persist();
}

void LocalM3UStore::update(const PlaylistEntry& entry) {
  auto list = entries.get();
  auto same = std::find_if(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.id == entry.id; });
  // Leaves before publishing, which also spares a write to disk.
  if (same == list.end()) return;
  *same = entry;
  entries.set(std::move(list));
  persist();
}

void LocalM3UStore::remove(const Uuid& id) {
  auto list = entries.get();
  std::erase_if(list, [&](const PlaylistEntry& e) { return e.id == id; });
  entries.set(std::move(list));
  persist();
}

void LocalM3UStore::removeAll() {
  // An empty list is stored and the key stays.
  entries.set({});
  persist();
}

void LocalM3UStore::replaceAll(std::vector<PlaylistEntry> newEntries) {
  entries.set(std::move(newEntries));
  persist();
}
