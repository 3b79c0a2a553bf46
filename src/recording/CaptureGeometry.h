#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/PlayerRect.h"
#include "recording/PlayerRecordingQuality.h"

// The numbers of a recording's picture: which display it is taken on, which
// part of the window it covers and how many pixels the file gets. Pure
// functions, safe on any thread. Rectangles have a top-left origin.

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The area shared by two rectangles, or nothing when they do not overlap with
// an area above 0.
std::optional<PlayerRect> intersection(const PlayerRect& first, const PlayerRect& second);

// The index of the display that shows the largest part of `window`; on equal
// parts the one listed first. Nothing when the list is empty or the window
// overlaps none of them. All frames in one coordinate space.
std::optional<std::size_t> chooseDisplay(const PlayerRect& window, const std::vector<PlayerRect>& displays);

// Whether a capture area is more than 8 points wide and high.
bool isCaptureAreaLargeEnough(const PlayerRect& area);

// The part of `player` that is recorded: clipped to the window's own bounds
// (outside them nothing is drawn) and, where the display's frame is known, to
// the display. All rectangles in window coordinates. Nothing when the result
// fails the 8-point test.
std::optional<PlayerRect> captureArea(const PlayerRect& player, const PlayerRect& windowBounds,
                                      const std::optional<PlayerRect>& display);

// The pixel size of the recording of a `width` × `height` point area: even,
// at least 2 in each direction.
PixelSize outputDimensions(double width, double height, double scale, PlayerRecordingQuality quality);

// The H.264 average bit rate for a picture of `size`, in bits per second.
std::int64_t videoBitRate(PixelSize size);
