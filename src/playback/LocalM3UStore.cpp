/*
 * Turns each edit of the saved list into a small change value that can be applied to more than one
 * copy of the list. The public edits all funnel into make(), which applies the change to the list
 * in memory and then, through UserDefaults::changeData(), replays the pending changes on the list
 * stored at that moment. If the write succeeds, the stored result is published; otherwise the
 * in-memory result is published and the change stays queued. Construction loads the list once, and
 * a value that could not be decoded is copied to another key before the first edit replaces it.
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
  // A missing key is a normal first start. Returning here keeps it from being marked as unreadable
  // below.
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
  hasUnreadableValue_ = false;
  // Never replace an earlier copy: take the first free key.
  std::string key = unreadableKey;
  // The first copy takes the plain key, the next ones "-2", "-3" and so on.
  for (int number = 2; defaults_.contains(key); ++number) key = std::string(unreadableKey) + "-" + Text::formatInteger(number);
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

void LocalM3UStore::apply(const Change& change, std::vector<PlaylistEntry>& list) {
  if (const auto* add = std::get_if<Add>(&change)) {
    // Matching is by address, not id, so saving a known link again moves it to the top under the
    // new entry's id and name.
    auto same = std::find_if(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.url == add->entry.url; });
    if (same != list.end()) list.erase(same);
    list.insert(list.begin(), add->entry);
  } else if (const auto* update = std::get_if<Update>(&change)) {
    auto same = std::find_if(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.id == update->entry.id; });
    // The list may lack this id, for instance when another process removed the entry; the update
    // then has no effect and does not bring it back.
    if (same != list.end()) *same = update->entry;
  } else if (const auto* remove = std::get_if<Remove>(&change)) {
    std::erase_if(list, [&](const PlaylistEntry& e) { return e.id == remove->id; });
  } else if (std::holds_alternative<RemoveAll>(change)) {
    list.clear();
  } else if (const auto* replace = std::get_if<ReplaceAll>(&change)) {
    list = replace->entries;
  }
}

void LocalM3UStore::make(Change change) {
  std::vector<PlaylistEntry> shown = entries.get();
  apply(change, shown);
  // A clear or an import leaves nothing of what came before it.
  if (std::holds_alternative<RemoveAll>(change) || std::holds_alternative<ReplaceAll>(change)) unwritten_.clear();
  // Queued before the write, so the replay below includes this change as its last step.
  unwritten_.push_back(std::move(change));

  // Must come before changeData(), which replaces the value this copies.
  keepUnreadableValue();
  std::vector<PlaylistEntry> stored;
  const bool written = defaults_.changeData(defaultsKey, [&](const std::optional<UserDefaults::Bytes>& current) {
    std::optional<std::vector<PlaylistEntry>> base;
    if (current) base = decodePlaylistEntries(std::string_view(reinterpret_cast<const char*>(current->data()), current->size()));
    if (base) {
      stored = std::move(*base);
      // Oldest first, since later changes build on earlier ones. With A in memory and B, A in the
      // file, adding C stores C, B, A.
      for (const Change& unwritten : unwritten_) apply(unwritten, stored);
    } else {
      // Nothing readable is stored: this store's list is the list.
      stored = shown;
    }
    const std::string json = encodePlaylistEntries(stored);
    return UserDefaults::Bytes(json.begin(), json.end());
  });
  // The callback may not have run after a failure, so `stored` is used only on success.
  if (written) {
    unwritten_.clear();
    entries.set(std::move(stored));
  } else {
    entries.set(std::move(shown));
  }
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
  if (trimmed.empty()) trimmed = component;
  add(PlaylistEntry{Uuid::random(), std::move(trimmed), url, std::nullopt, std::nullopt, std::nullopt});
}

void LocalM3UStore::add(PlaylistEntry entry) { make(Add{std::move(entry)}); }

void LocalM3UStore::update(const PlaylistEntry& entry) {
  const auto& list = entries.get();
  // An unknown id ends here, without a write or a queued change.
  if (std::none_of(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.id == entry.id; })) return;
  make(Update{entry});
}

void LocalM3UStore::remove(const Uuid& id) { make(Remove{id}); }

void LocalM3UStore::removeAll() { make(RemoveAll{}); }

void LocalM3UStore::replaceAll(std::vector<PlaylistEntry> newEntries) { make(ReplaceAll{std::move(newEntries)}); }
