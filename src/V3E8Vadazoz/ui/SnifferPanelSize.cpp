/*
 * Turns a panel size into text and back, and fits a restored size to the screen and the minimum.
 * parse() splits at the first space and needs both sides to pass parseSide(); restored() falls
 * back to the initial size when it yields nothing.
 */
#include "V3E8Vadazoz/ui/SnifferPanelSize.h"

#include <algorithm>
#include <charconv>

namespace {

// One side: digits only, no sign, no leading zero, within bounds.
std::optional<int> parseSide(std::string_view text) {
  // Six digits are enough for largestSide, 100000, and cannot overflow the int.
  if (text.empty() || text.size() > 6 || text.front() == '0') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the whole text to be consumed refuses "80x", and also "800 " after a second space.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > SnifferPanelSize::largestSide) return std::nullopt;
  return value;
}

}  // namespace

std::string SnifferPanelSize::storedText() const { return std::to_string(width) + " " + std::to_string(height); }

std::optional<SnifferPanelSize> SnifferPanelSize::parse(std::string_view text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto width = parseSide(text.substr(0, space));
  const auto height = parseSide(text.substr(space + 1));
  if (!width || !height) return std::nullopt;
  return SnifferPanelSize{*width, *height};
}

SnifferPanelSize SnifferPanelSize::restored(const std::optional<std::string>& stored, SnifferPanelSize initial,
                                            SnifferPanelSize minimum, const std::optional<SnifferPanelSize>& screen) {
  SnifferPanelSize size = initial;
  if (stored) size = parse(*stored).value_or(initial);
  if (screen && screen->width > 0 && screen->height > 0) {
    size.width = std::min(size.width, screen->width);
    size.height = std::min(size.height, screen->height);
  }
  // The minimum comes last, so it wins over the screen: width 1100, screen 800 and minimum 900
  // give 900.
  size.width = std::max(size.width, minimum.width);
  size.height = std::max(size.height, minimum.height);
  return size;
}
