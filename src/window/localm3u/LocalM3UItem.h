#pragma once

#include <optional>
#include <string>

#include "platform/Url.h"

// The values the link editor hands to its caller once every field passed
// its check: trimmed, the country code upper-cased, empty fields absent.
struct LocalM3UItem {
  std::string name;
  Url address;
  std::optional<Url> logoURL;
  std::optional<std::string> countryCode;
  std::optional<std::string> category;

  bool operator==(const LocalM3UItem&) const = default;
};
