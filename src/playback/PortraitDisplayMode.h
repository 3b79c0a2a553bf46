#pragma once

#include <array>
#include <optional>
#include <string_view>

// How the native player shows the picture: whole, or in a portrait (9:16)
// window cut from the middle of the player area.
enum class PortraitDisplayMode { normal, fill, rotate, manual, smart };

namespace PortraitDisplayModes {

inline constexpr std::array<PortraitDisplayMode, 5> allCases = {
    PortraitDisplayMode::normal, PortraitDisplayMode::fill, PortraitDisplayMode::rotate,
    PortraitDisplayMode::manual, PortraitDisplayMode::smart};

// The mode's menu text.
constexpr std::string_view rawValue(PortraitDisplayMode mode) {
  switch (mode) {
    case PortraitDisplayMode::normal: return "Normal";
    case PortraitDisplayMode::fill: return "Portrait Fill";
    case PortraitDisplayMode::rotate: return "Portrait Rotate 90\u00B0";
    case PortraitDisplayMode::manual: return "Manual Reframe";
    case PortraitDisplayMode::smart: return "Smart Reframe";
  }
  return "Normal";
}

// Exact text only: letter case and the degree sign count.
constexpr std::optional<PortraitDisplayMode> fromRawValue(std::string_view text) {
  for (const auto mode : allCases) {
    if (rawValue(mode) == text) return mode;
  }
  return std::nullopt;
}

}  // namespace PortraitDisplayModes
