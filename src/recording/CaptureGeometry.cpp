/*
 * Computes a recording's geometry as plain arithmetic, keeping no state between calls. The overlap
 * of two rectangles is the shared base: it ranks displays by covered area and clips the player to
 * window and display. Pixel sizes follow from the clipped area, and rounding to even numbers comes
 * last, once scaling is done.
 */
#include "recording/CaptureGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

double overlapArea(const PlayerRect& first, const PlayerRect& second) {
  const auto shared = intersection(first, second);
  return shared ? shared->width * shared->height : 0;
}

// Nearest whole number with halves away from zero, then at least 2 and even.
int evenPixels(double raw) {
  const double rounded = std::round(raw);
  // The negated test also sends NaN to 2. Larger values are capped so that both casts stay in
  // range, then lose an odd pixel: 1081 becomes 1080.
  if (!(rounded >= 2)) return 2;
  const auto pixels = static_cast<std::int64_t>(std::min(rounded, 1e9));
  return static_cast<int>(pixels - pixels % 2);
}

}  // namespace

std::optional<PlayerRect> intersection(const PlayerRect& first, const PlayerRect& second) {
  const double left = std::max(first.x, second.x);
  const double top = std::max(first.y, second.y);
  const double right = std::min(first.x + first.width, second.x + second.width);
  const double bottom = std::min(first.y + first.height, second.y + second.height);
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  return PlayerRect{left, top, right - left, bottom - top};
}

std::optional<std::size_t> chooseDisplay(const PlayerRect& window, const std::vector<PlayerRect>& displays) {
  if (displays.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t candidate = 1; candidate < displays.size(); ++candidate) {
    // Only a strictly larger overlap replaces the display found first.
    if (overlapArea(displays[candidate], window) > overlapArea(displays[best], window)) best = candidate;
  }
  // The search starts at index 0 even if that display shows nothing of the window, so the winner's
  // overlap must still be checked.
  if (!(overlapArea(displays[best], window) > 0)) return std::nullopt;
  return best;
}

bool isCaptureAreaLargeEnough(const PlayerRect& area) { return area.width > 8 && area.height > 8; }

std::optional<PlayerRect> captureArea(const PlayerRect& player, const PlayerRect& windowBounds,
                                      const std::optional<PlayerRect>& display) {
  auto area = intersection(player, windowBounds);
  if (area && display) area = intersection(*area, *display);
  if (!area || !isCaptureAreaLargeEnough(*area)) return std::nullopt;
  return area;
}

PixelSize outputDimensions(double width, double height, double scale, PlayerRecordingQuality quality) {
  double rawWidth = width * scale;
  double rawHeight = height * scale;
  if (quality == PlayerRecordingQuality::hd) {
    // A square area takes the landscape box; a small area is scaled up to it.
    const bool portrait = width < height;
    const double boxWidth = portrait ? 1080 : 1920;
    const double boxHeight = portrait ? 1920 : 1080;
    // The smaller factor fits both sides: 800 × 600 gives min(2.4, 1.8) = 1.8, so 1440 × 1080. The
    // display scale plays no part here.
    const double factor = std::min(boxWidth / width, boxHeight / height);
    rawWidth = width * factor;
    rawHeight = height * factor;
  }
  return {evenPixels(rawWidth), evenPixels(rawHeight)};
}

std::int64_t videoBitRate(PixelSize size) {
  // Widened to 64 bits before multiplying. 1920 × 1080 gives 12,441,600, while 640 × 480 gives
  // 1,843,200 and is raised to the minimum.
  return std::max<std::int64_t>(std::int64_t{size.width} * size.height * 6, 4'000'000);
}
