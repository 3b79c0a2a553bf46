#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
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
class UserDefaults {
public:
  using Bytes = std::vector<std::uint8_t>;

  // $XDG_CONFIG_HOME/velmora/defaults.json, opened on first use.
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  bool contains(const std::string& key) const;
  // Each getter is absent when the key is missing or holds another type.
  std::optional<std::string> string(const std::string& key) const;
  std::optional<double> number(const std::string& key) const;
  std::optional<bool> boolean(const std::string& key) const;
  std::optional<Bytes> data(const std::string& key) const;

  // Each setter returns whether the change reached the disk; the value is
  // kept in memory either way.
  bool setString(const std::string& key, const std::string& value);
  bool setNumber(const std::string& key, double value);
  bool setBoolean(const std::string& key, bool value);
  bool setData(const std::string& key, const Bytes& value);
  bool remove(const std::string& key);

  const std::filesystem::path& file() const { return file_; }
  // Where an unreadable file was moved at start, if that happened.
  std::optional<std::filesystem::path> setAsidePath() const;

private:
  void load();
  bool store(const std::string& key, nlohmann::json value);
  bool writeLocked();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
  std::optional<std::filesystem::path> setAside_;
  // False when an unreadable file could not be moved aside: it is never
  // overwritten.
  bool writable_ = true;
};
