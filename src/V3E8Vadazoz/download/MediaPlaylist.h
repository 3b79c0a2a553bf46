#pragma once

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

  bool operator==(const MediaPlaylist&) const = default;
};
