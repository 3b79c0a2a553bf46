#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/Url.h"

// The media playlist a download follows.
struct MediaPlaylist {
  // Where it was requested (a redirect does not change it): the base of its
  // relative addresses and what a live refresh fetches again.
  Url url;
  // Absolute, in playlist order; a repeated address occurs again. Never empty.
  std::vector<Url> segments;
  // The init segment of the last usable map tag.
  std::optional<Url> mapURL;
  // No end tag yet: more segments will come.
  bool isLive = false;
  double targetDuration = 4.0;
  // The sequence number of the first segment, when the playlist names it.
  std::optional<std::uint64_t> mediaSequence;

  // The sequence number of segment `index`, when the playlist names them;
  // numbers past the largest count as the largest.
  std::optional<std::uint64_t> sequenceNumber(std::size_t index) const {
    if (!mediaSequence) return std::nullopt;
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    return index > largest - *mediaSequence ? largest : *mediaSequence + index;
  }

  bool operator==(const MediaPlaylist&) const = default;
};
