#pragma once

#include <optional>
#include <string_view>

#include "V3E8Vadazoz/engine/DetectedStream.h"
#include "platform/Url.h"

// Whether an address, the content type its response reported and, where
// there is one, the playlist text make an HLS playlist, and of which kind.
// Pure; safe on any thread.
namespace HLSDetector {

struct Result {
  bool isHLS = false;
  DetectedStream::StreamType streamType = DetectedStream::StreamType::unknown;
  bool operator==(const Result&) const = default;
};

Result inspect(const Url& url, std::optional<std::string_view> contentType,
               std::optional<std::string_view> playlistText);

}  // namespace HLSDetector
