#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Uuid.h"

// One saved website or history entry of the finder. A plain value.
struct SnifferSavedWebsite {
  Uuid id;
  std::string title;
  std::string urlString;
  // The last visit or save, in seconds since 2001-01-01 00:00:00 UTC.
  double savedAt = 0;
  bool isFavorite = false;
  std::int64_t visitCount = 1;

  // The trimmed title unless it is empty or the address itself; else the
  // address's host; else the address.
  std::string displayTitle() const;

  bool operator==(const SnifferSavedWebsite&) const = default;
};

template <>
struct std::hash<SnifferSavedWebsite> {
  std::size_t operator()(const SnifferSavedWebsite& website) const noexcept;
};

// Seconds since 2001-01-01 00:00:00 UTC, the time base of the list's files.
double secondsSinceReferenceDate(std::chrono::system_clock::time_point time);

// The list's JSON, shared with other installations: an array of objects with
// exactly the keys "id" (upper-case UUID text), "title", "urlString",
// "savedAt" (a number), "isFavorite" (true or false) and "visitCount" (an
// integer), "/" written as "\/". Text that is not UTF-8 is written with
// U+FFFD in its place.
namespace SavedWebsiteJson {

enum class Layout {
  // No whitespace, keys in field order: the stored form.
  compact,
  // One key a line, keys sorted: the exported file.
  prettySorted,
};

std::string encode(const std::vector<SnifferSavedWebsite>& websites, Layout layout);

// The deepest nesting read; deeper text is refused before anything is built.
inline constexpr std::size_t deepestNesting = 64;

// What a list file holds: records, or plain addresses (an import only).
struct Contents {
  std::vector<SnifferSavedWebsite> websites;
  std::vector<std::string> addresses;
  bool holdsAddresses = false;
};

// Both forms, read in one pass: absent when the text is neither (one
// element of the wrong type, a key missing or mistyped, an id that is no
// UUID, text that is not UTF-8 or nests too deep). Ids are read in either
// case; other keys are ignored. An empty array reads as no records.
std::optional<Contents> decode(std::string_view json);

}  // namespace SavedWebsiteJson
