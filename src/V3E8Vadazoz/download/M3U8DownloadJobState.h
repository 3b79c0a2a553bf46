#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What one download shows; replaced whole on every change.
struct M3U8DownloadJobState {
  // The fraction written of an on-demand download; only with a percentage
  // and with "Saved" (1.0).
  std::optional<double> progress;
  std::string message;
  bool isActive = false;
  // The output file, once it exists.
  std::optional<std::filesystem::path> destination;
  // Seconds from the start to the end; only with "Saved" and a stop.
  std::optional<double> duration;

  bool operator==(const M3U8DownloadJobState&) const = default;
};
