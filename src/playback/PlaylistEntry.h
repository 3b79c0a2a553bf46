#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Url.h"
#include "platform/Uuid.h"

// One channel of an IPTV list or one saved link. A plain value: a change is
// made by building a new record.
struct PlaylistEntry {
  Uuid id;
  std::string name;
  Url url;
  std::optional<Url> logoURL;
  std::optional<std::string> groupTitle;
  std::optional<std::string> countryCode;

  bool operator==(const PlaylistEntry&) const = default;
};

template <>
struct std::hash<PlaylistEntry> {
  std::size_t operator()(const PlaylistEntry& entry) const noexcept;
};

// The JSON form: "id", "name", "url" always; "logoURL", "groupTitle" and
// "countryCode" only when present. Decoding throws PlaylistEntryDecodeError on
// a missing or mistyped required key or an id or address that does not parse.
struct PlaylistEntryDecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
nlohmann::json encodePlaylistEntry(const PlaylistEntry& entry);
PlaylistEntry decodePlaylistEntry(const nlohmann::json& json);

// Compact JSON array of entries, and its reverse (absent on any failure).
std::string encodePlaylistEntries(const std::vector<PlaylistEntry>& entries);
std::optional<std::vector<PlaylistEntry>> decodePlaylistEntries(std::string_view json);

enum class PlaylistError { invalidEncoding, empty, tooLarge };
// The user's sentence for the error.
const char* localizedDescription(PlaylistError error);
