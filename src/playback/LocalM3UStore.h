#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Published.h"
#include "platform/UserDefaults.h"
#include "playback/PlaylistEntry.h"

// The user's saved stream links, newest first, stored whole under one
// settings key after every change. Main thread only.
//
// Instances of the app in several processes may share the settings file, so
// a change is not stored as this store's list: under the settings lock it is
// made again on the list the file holds then, together with any earlier
// change of this store that has not reached the file. The store's list then
// becomes the stored one, links the other instances saved meanwhile included.
class LocalM3UStore : public ObservableObject {
public:
  static constexpr const char* defaultsKey = "Velmora.LocalM3U.SavedEntries";
  // Where a stored value that does not decode is kept before the first write.
  static constexpr const char* unreadableKey = "Velmora.LocalM3U.SavedEntries.unreadable";

  // The one store of the process, over the standard settings.
  static LocalM3UStore& shared();

  LocalM3UStore(UserDefaults& defaults, Scheduler& scheduler = Scheduler::main());

  Published<std::vector<PlaylistEntry>> entries{*this, {}};

  // Exact comparison of absolute address texts.
  bool contains(const Url& url) const;
  // A new entry named `name`, else after the address; added as add() does.
  void save(const Url& url, const std::optional<std::string>& name);
  // Removes the first entry with the same address, then inserts at the top.
  void add(PlaylistEntry entry);
  // Replaces the entry with the same id in place; nothing when there is none.
  void update(const PlaylistEntry& entry);
  void remove(const Uuid& id);
  void removeAll();
  // The list as given, duplicates included (an import).
  void replaceAll(std::vector<PlaylistEntry> newEntries);

private:
  struct Add {
    PlaylistEntry entry;
  };
  struct Update {
    PlaylistEntry entry;
  };
  struct Remove {
    Uuid id;
  };
  struct RemoveAll {};
  struct ReplaceAll {
    std::vector<PlaylistEntry> entries;
  };
  // One of the store's own changes, which can be made on any list.
  using Change = std::variant<Add, Update, Remove, RemoveAll, ReplaceAll>;
  static void apply(const Change& change, std::vector<PlaylistEntry>& list);

  void load();
  // Makes `change` on the list and stores it.
  void make(Change change);
  void keepUnreadableValue();

  UserDefaults& defaults_;
  bool hasUnreadableValue_ = false;
  // This store's changes, in order, that the file does not hold yet (the
  // settings could not be written); made again with the next change.
  std::vector<Change> unwritten_;
};
