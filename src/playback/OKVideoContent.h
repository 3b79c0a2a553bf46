#pragma once

#include <optional>
#include <string>

#include "platform/Url.h"

// A video of the OK video service recognised from an address. The id is made
// only of Unicode letters, marks, digits, "-" and "_".
struct OKVideoContent {
  std::string videoID;

  static std::optional<OKVideoContent> from(const Url& url);

  const std::string& id() const { return videoID; }
  // https://<OK host>/videoembed/<id>?autoplay=1&nochat=1
  Url embedURL() const;
  bool operator==(const OKVideoContent&) const = default;
};
