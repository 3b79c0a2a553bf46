/*
 * Hashes playlist entries and converts them to and from JSON, singly or as a whole list. Decoding
 * passes the fields through small checking helpers that throw PlaylistEntryDecodeError; a caller
 * of the single-entry decoder sees that error, while the list decoder turns it into an absent
 * result. Encoding omits optional fields without a value, and decoding reads a missing one back as
 * absent.
 */
#include "playback/PlaylistEntry.h"

#include <nlohmann/json.hpp>

namespace {

// Mixes one more hash value into the running one (the 64-bit golden-ratio
// combine), so field order matters and equal records hash alike.
void combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
}

template <typename Value>
void combineOptional(std::size_t& seed, const std::optional<Value>& value) {
  // The flag keeps an absent field apart from a present one whose hash
  // happens to be zero.
  combine(seed, value ? 1 : 0);
  if (value) combine(seed, std::hash<Value>{}(*value));
}

// The reference points into `json` and lasts only as long as that object. Callers take the text
// with get_ref or get, relying on the string check made here.
const nlohmann::json& requiredMember(const nlohmann::json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end()) {
    throw PlaylistEntryDecodeError(std::string("Missing key \"") + key + "\".");
  }
  if (!found->is_string()) {
    throw PlaylistEntryDecodeError(std::string("Key \"") + key + "\" is not a string.");
  }
  return *found;
}

// Absent and null both mean "no value"; any other non-string is an error
// rather than silently dropped data.
std::optional<std::string> optionalString(const nlohmann::json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    throw PlaylistEntryDecodeError(std::string("Key \"") + key + "\" is not a string.");
  }
  return found->get<std::string>();
}

// `key` only names the field in the error text.
Url parseUrl(const std::string& text, const char* key) {
  auto url = Url::parse(text);
  if (!url) {
    throw PlaylistEntryDecodeError(std::string("Key \"") + key + "\" is not an address.");
  }
  return std::move(*url);
}

}  // namespace

// Mixes in the same six fields that the defaulted equality compares. A field left out here would
// only add collisions, but one that equality ignored would let equal entries hash differently.
std::size_t std::hash<PlaylistEntry>::operator()(const PlaylistEntry& entry) const noexcept {
  std::size_t seed = 0;
  combine(seed, std::hash<Uuid>{}(entry.id));
  combine(seed, std::hash<std::string>{}(entry.name));
  combine(seed, std::hash<Url>{}(entry.url));
  combineOptional(seed, entry.logoURL);
  combineOptional(seed, entry.groupTitle);
  combineOptional(seed, entry.countryCode);
  return seed;
}

nlohmann::json encodePlaylistEntry(const PlaylistEntry& entry) {
  nlohmann::json json = nlohmann::json::object();
  json["id"] = entry.id.string();
  json["name"] = entry.name;
  json["url"] = entry.url.absoluteString();
  if (entry.logoURL) json["logoURL"] = entry.logoURL->absoluteString();
  if (entry.groupTitle) json["groupTitle"] = *entry.groupTitle;
  if (entry.countryCode) json["countryCode"] = *entry.countryCode;
  return json;
}

PlaylistEntry decodePlaylistEntry(const nlohmann::json& json) {
  if (!json.is_object()) throw PlaylistEntryDecodeError("A playlist entry is not an object.");

  const auto id = Uuid::parse(requiredMember(json, "id").get_ref<const std::string&>());
  if (!id) throw PlaylistEntryDecodeError("Key \"id\" is not a UUID.");
  auto name = requiredMember(json, "name").get<std::string>();
  auto url = parseUrl(requiredMember(json, "url").get_ref<const std::string&>(), "url");

  std::optional<Url> logoURL;
  // A logo address that is present but does not parse rejects the entry instead of just dropping
  // the logo.
  if (auto logoText = optionalString(json, "logoURL")) logoURL = parseUrl(*logoText, "logoURL");

  return PlaylistEntry{*id,
                       std::move(name),
                       std::move(url),
                       std::move(logoURL),
                       optionalString(json, "groupTitle"),
                       optionalString(json, "countryCode")};
}

std::string encodePlaylistEntries(const std::vector<PlaylistEntry>& entries) {
  // Made an array explicitly so that no entries give "[]", which decodes to an empty list; a
  // default value would dump as "null" and be refused.
  nlohmann::json array = nlohmann::json::array();
  for (const auto& entry : entries) array.push_back(encodePlaylistEntry(entry));
  // Names come from arbitrary list files; a stray invalid byte must not make
  // the whole save throw.
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<PlaylistEntry>> decodePlaylistEntries(std::string_view json) {
  // With exceptions off, bad syntax yields a discarded value, which the next line tests before
  // anything reads it.
  const auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  std::vector<PlaylistEntry> entries;
  entries.reserve(parsed.size());
  try {
    // One bad element fails the whole list: if the second of three throws, the first is dropped
    // and the third is not read.
    for (const auto& element : parsed) entries.push_back(decodePlaylistEntry(element));
  } catch (const PlaylistEntryDecodeError&) {
    return std::nullopt;
  }
  return entries;
}

// The sentences are string literals, so the pointer stays valid and must not be freed.
const char* localizedDescription(PlaylistError error) {
  switch (error) {
    case PlaylistError::invalidEncoding:
      return "The playlist text could not be read.";
    case PlaylistError::empty:
      return "No playable address was found in the playlist.";
    case PlaylistError::tooLarge:
      return "The playlist is too large to read.";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new one has no sentence.
  return "";
}
