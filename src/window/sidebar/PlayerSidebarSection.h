#pragma once

#include <array>
#include <optional>
#include <string_view>

// The two panels of the main window's sidebar. The raw values are the
// section's identity: equal raw values are the same section.
enum class PlayerSidebarSection { network, localM3U };

namespace PlayerSidebarSections {

inline constexpr std::array<PlayerSidebarSection, 2> allCases = {PlayerSidebarSection::network,
                                                                 PlayerSidebarSection::localM3U};

constexpr std::string_view rawValue(PlayerSidebarSection section) {
  switch (section) {
    case PlayerSidebarSection::network: return "network";
    case PlayerSidebarSection::localM3U: return "localM3U";
  }
  return "network";
}

// Exactly the two raw values, letter case included; any other text is no
// section.
constexpr std::optional<PlayerSidebarSection> fromRawValue(std::string_view text) {
  for (const auto section : allCases) {
    if (rawValue(section) == text) return section;
  }
  return std::nullopt;
}

}  // namespace PlayerSidebarSections
