#pragma once

#include <optional>
#include <string>
#include <string_view>

// The finder panel's size as the settings keep it: the width and the height
// in pixels, written "1100 800". Only the size: GTK can neither read nor set
// where a window is.
struct SnifferPanelSize {
  int width = 0;
  int height = 0;

  // The largest side a stored value may name; anything above it is taken
  // for a damaged value, not a screen.
  static constexpr int largestSide = 100'000;

  friend bool operator==(const SnifferPanelSize&, const SnifferPanelSize&) = default;

  std::string storedText() const;
  // Two decimal numbers between 1 and largestSide, one space between them;
  // anything else, from a damaged or hostile file, gives nothing.
  static std::optional<SnifferPanelSize> parse(std::string_view text);

  // The size to open with: `stored` when it parses, else `initial`; no larger
  // than `screen` when it is known, and never smaller than `minimum`.
  static SnifferPanelSize restored(const std::optional<std::string>& stored, SnifferPanelSize initial,
                                   SnifferPanelSize minimum, const std::optional<SnifferPanelSize>& screen);
};
