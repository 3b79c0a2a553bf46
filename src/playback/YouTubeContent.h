#pragma once

#include <optional>
#include <string>

#include "platform/Url.h"

// A YouTube video and/or playlist recognised from an address. At least one of
// the two ids is present, never empty and never padded with whitespace.
struct YouTubeContent {
  std::optional<std::string> videoID;
  std::optional<std::string> playlistID;

  static std::optional<YouTubeContent> from(const Url& url);

  // "video|playlist", either side empty when absent.
  std::string id() const;
  bool operator==(const YouTubeContent&) const = default;
};
