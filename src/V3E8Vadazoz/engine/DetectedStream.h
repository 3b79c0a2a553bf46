#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Url.h"
#include "platform/Uuid.h"

// One HLS playlist address found on a finder tab's page. Kept in memory only,
// by the tab's SnifferNetworkMonitor, which alone makes them.
struct DetectedStream {
  enum class StreamType { master, variant, unknown };

  // The exact raw values: "master", "variant", "unknown".
  static std::string_view rawValue(StreamType type);
  // Only the three raw values, in their letter case; nothing for any other text.
  static std::optional<StreamType> streamType(std::string_view rawValue);

  Uuid id;
  // The address as first detected; a later match under another address keeps it.
  Url url;
  StreamType type = StreamType::unknown;
  // The latest detection of this entry.
  std::chrono::system_clock::time_point detectedAt;
  std::optional<std::string> displayName = std::nullopt;
  std::optional<std::string> resolution = std::nullopt;
  std::optional<std::int64_t> bandwidth = std::nullopt;
  std::optional<std::string> codecs = std::nullopt;
  std::optional<double> frameRate = std::nullopt;

  // Every field, in this order.
  bool operator==(const DetectedStream&) const = default;
};

template <>
struct std::hash<DetectedStream::StreamType> {
  std::size_t operator()(DetectedStream::StreamType type) const noexcept {
    return std::hash<std::string_view>{}(DetectedStream::rawValue(type));
  }
};
