#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The settings database: one JSON object in a file, keys as the features name
// them. Values are typed: text (a JSON string), number, Boolean, or data (bytes,
// such as an encoded list), which the file holds as {"data": "<base64>"} so that
// a text is never mistaken for data.
//
// Every change writes the whole object atomically (temporary file, fsync,
// rename, mode 0600). A file that does not parse is renamed aside, never
// overwritten, and the database starts empty. Safe to call from any thread.
//
// The file may be hostile. Only a regular file (or a symbolic link to one) is
// read, never opened in a way that can block, and only when it is at most
// largestFile bytes, nests at most deepestNesting levels of brackets, and
// counts at most mostValues objects, arrays and commas between their items
// together (about as many values): anything else counts as a file that does
// not parse. The app's own files hold a value or two a key. These bounds keep
// what a file can cost in memory and time small, and every later step free of
// deep recursion. The file is written one top-level key a line with every
// value compact, so a rewrite is never much larger than the values it holds;
// a change that would make the file larger than largestFile stays in memory.
//
// Several objects, in one process or in several, may share one file. Each
// write takes an exclusive lock on a lock file beside it (".NAME.lock", mode
// 0600), reads the file's current keys and writes them back with this
// object's own changes since its last write: its set and removed keys win,
// keys it did not touch keep the file's value, and a key it removed stays
// removed. After a write the getters answer with the merged keys. Without the
// lock, or when the file has become unreadable meanwhile, the write fails and
// the change stays in memory, to be written with the next one. Temporary
// files left by a write that was killed are removed at start when no one
// holds the lock (a writer makes and renames its temporary file only while
// holding it).
//
// A write blocks its caller for the fsync and, while another writer holds the
// lock, for at most five seconds; start-up never waits for the lock. Writes
// run one at a time; reads never wait for one, they answer with the values
// as they stood before it.
class UserDefaults {
public:
  using Bytes = std::vector<std::uint8_t>;

  static constexpr std::uintmax_t largestFile = 64 * 1024 * 1024;
  static constexpr std::size_t deepestNesting = 512;
  static constexpr std::size_t mostValues = 100'000;

  // $XDG_CONFIG_HOME/velmora/defaults.json, opened on first use.
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  bool contains(const std::string& key) const;
  // Each getter is absent when the key is missing or holds another type.
  std::optional<std::string> string(const std::string& key) const;
  std::optional<double> number(const std::string& key) const;
  // A whole number, also when it was stored with a fraction of zero; absent
  // for other fractions and for values beyond 64 bits.
  std::optional<std::int64_t> integer(const std::string& key) const;
  std::optional<bool> boolean(const std::string& key) const;
  std::optional<Bytes> data(const std::string& key) const;
  // Absent also when any element is not a text.
  std::optional<std::vector<std::string>> stringArray(const std::string& key) const;

  // Each setter returns whether the change reached the disk; the value is
  // kept in memory either way.
  bool setString(const std::string& key, const std::string& value);
  bool setNumber(const std::string& key, double value);
  // Written without a fraction, so readers that want an integer get one.
  bool setInteger(const std::string& key, std::int64_t value);
  bool setBoolean(const std::string& key, bool value);
  bool setData(const std::string& key, const Bytes& value);
  bool setStringArray(const std::string& key, const std::vector<std::string>& value);
  bool remove(const std::string& key);
  // Stores the value under `key`, whatever its type, under `toKey` too;
  // false, changing nothing, when `key` holds nothing.
  bool copy(const std::string& key, const std::string& toKey);

  // What a change of a data value makes of the value it is handed.
  using DataChange = std::function<Bytes(const std::optional<Bytes>& current)>;
  // Replaces the data under `key` with what `change` makes of the value the
  // file holds now, all under the lock, so that a change another writer made
  // since this object last read the file is built upon rather than lost (a
  // list of which each writer adds its own items). `change` is handed the
  // file's value, absent when the file has none or holds another type there;
  // when the file itself is missing, this object's value. It runs under the
  // lock, on the caller's thread, and must not call this object. Returns
  // whether the result reached the disk; if not, nothing changed, not even
  // in memory, and `change` may not have run.
  bool changeData(const std::string& key, const DataChange& change);

  const std::filesystem::path& file() const { return file_; }
  // Where an unreadable file was moved at start, if that happened.
  std::optional<std::filesystem::path> setAsidePath() const;

private:
  void load();
  void removeStaleTemporaryFiles();
  bool store(const std::string& key, nlohmann::json value);
  // `lastChange`, when given, runs under the lock on the values about to be
  // written, after this object's earlier changes are laid over the file's.
  bool writeLocked(const std::function<void(nlohmann::json& values)>& lastChange = {});

  std::filesystem::path file_;
  std::filesystem::path lockFile_;
  // Held by each change for its whole write, disk and lock waits included:
  // changes run one at a time. Taken before mutex_.
  std::mutex writerMutex_;
  // Held only for moments, to read or replace values_: a reader never waits
  // for the disk.
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
  // Keys set or removed since the last write that reached the disk; only these
  // override what another writer left in the file. Under writerMutex_.
  std::set<std::string> changedKeys_;
  std::optional<std::filesystem::path> setAside_;
  // False when an unreadable file could not be moved aside: it is never
  // overwritten.
  bool writable_ = true;
};
