#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"
#include "V3E8Vadazoz/engine/SnifferVisitRecorder.h"
#include "platform/ImmutableList.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

// The finder's saved websites and history in one list, most recent first,
// with at most maxHistoryCount entries that are not favourites. Entries are
// matched by the dedupe key of their address (SavedWebsiteAddress), always
// the first match in list order. It is where the finder's tabs record their
// visits. Main thread only.
//
// Every change is stored: a copy of the list is encoded and written on a
// serial queue, so the writes end in the order of the changes and the main
// loop never waits for the disk; finishPendingWrites() completes them at
// exit. A stored list that does not decode leaves the store empty and is
// copied under unreadableKey before anything overwrites it.
//
// Imports and exports read, parse and write off the main loop. An import is
// merged there too, a lookup per record in an index by key, into the list
// as it was when the import started; if the list changed meanwhile, the
// merge is made again on the main loop.
class SnifferSavedWebsiteStore : public ObservableObject, public SnifferVisitRecorder {
public:
  static constexpr const char* defaultsKey = "Velmora.V3E8Vadazoz.SavedWebsites";
  static constexpr const char* unreadableKey = "Velmora.V3E8Vadazoz.SavedWebsites.unreadable";
  static constexpr std::size_t maxHistoryCount = 100;
  // A larger import file is refused as unreadable.
  static constexpr std::size_t largestImport = 16 * 1024 * 1024;
  static constexpr const char* exportFailedLine = "[SnifferSavedWebsiteStore] Failed to export websites: ";
  static constexpr const char* importFailedLine = "[SnifferSavedWebsiteStore] Failed to import websites: ";

  // The time now, in seconds since 2001-01-01 UTC. Called on any thread.
  using Clock = std::function<double()>;
  static double systemNow();

  // Writes go through `writes`, the queue its owner finishes at exit (the
  // application's); `defaults` must outlive what is queued there.
  SnifferSavedWebsiteStore(UserDefaults& defaults, SerialQueue& writes, Scheduler& scheduler = Scheduler::main(),
                           Clock clock = systemNow);
  ~SnifferSavedWebsiteStore() override;

  Published<ImmutableList<SnifferSavedWebsite>> websites;

  // A page of a tab has loaded: the entry moves to the top, counted, its
  // title filled in when it had none of its own; or a new history entry.
  void recordVisit(const std::string& urlString, const std::optional<std::string>& title) override;
  // The entry moves to the top with the address as given, counted, a given
  // title, and favourite when it was or `isFavorite` says so; or a new one.
  void save(const std::string& urlString, const std::optional<std::string>& title, bool isFavorite);
  // Flips the favourite flag in place; saves a new favourite when missing.
  void toggleFavorite(const std::string& urlString, const std::optional<std::string>& title);
  void toggleFavorite(const Uuid& id);
  bool isFavorite(const std::string& urlString) const;
  void remove(const Uuid& id);
  enum class Removal { onlyHistory, everything };
  void removeAll(Removal removal);

  // Writes the whole list, pretty printed with sorted keys, to `file`,
  // replacing it whole. `done` gets the error's sentence, absent on success;
  // a failure also prints exportFailedLine with it.
  void exportWebsites(const std::filesystem::path& file,
                      std::function<void(const std::optional<std::string>& error)> done = {});
  // Merges a list file (records, or addresses that become favourites) into
  // the list. A file that cannot be read or is larger than largestImport
  // prints importFailedLine with the reason; one in neither form changes
  // nothing and says nothing. `done` runs after either.
  void importWebsites(const std::filesystem::path& file, std::function<void()> done = {});

  // At exit: waits for the writes under way and queued.
  void finishPendingWrites() { writes_.drain(); }

private:
  struct ImportedRecord;
  struct ImportResult;
  // Reads the file and merges it into `base`, on a worker.
  static ImportResult readImport(const std::filesystem::path& file, const Clock& clock,
                                 const ImmutableList<SnifferSavedWebsite>& base);
  // Merges `records` into `list`, whose entries' keys are `keys`, and trims.
  static void merge(std::vector<SnifferSavedWebsite>& list, std::vector<std::string>& keys,
                    const std::vector<ImportedRecord>& records);

  enum class Touch { visit, save };
  // The first entry of the address's website, updated as `touch` says, or a
  // new one, goes to the top; then the list is trimmed and stored.
  void bringToTop(const std::string& urlString, const std::optional<std::string>& title, bool isFavorite, Touch touch);
  void load();
  // The first entry whose key is `key`, or npos.
  std::size_t indexOfKey(const std::string& key) const;
  std::size_t indexOfId(const Uuid& id) const;
  // Moves the entry at `index` to the top.
  void moveToFront(std::vector<SnifferSavedWebsite>& list, std::size_t index);
  void insertAtFront(std::vector<SnifferSavedWebsite>& list, SnifferSavedWebsite website, std::string key);
  static void trim(std::vector<SnifferSavedWebsite>& list, std::vector<std::string>& keys);
  // Removes the entries `keep` refuses, and their keys, keeping the order.
  static void keepOnly(std::vector<SnifferSavedWebsite>& list, std::vector<std::string>& keys,
                       const std::function<bool(std::size_t index)>& keep);
  void publishAndPersist(std::vector<SnifferSavedWebsite> list);
  // Stores the published list; `replaced` is let go of on the write's worker.
  void persist(ImmutableList<SnifferSavedWebsite> replaced);

  UserDefaults& defaults_;
  Clock clock_;
  // keys_[i] is the dedupe key of the published list's entry i.
  std::vector<std::string> keys_;
  bool hasUnreadableValue_ = false;
  SerialQueue& writes_;
  Lifetime lifetime_;
};
