#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One picture of the capture area as the renderer gave it: 32-bit BGRA with
// premultiplied alpha, `stride` bytes a row, at the area's own pixel size
// (the writer scales it to the output size). `time` is the monotonic clock
// (g_get_monotonic_time(), microseconds) when the picture was taken.
struct CapturedVideoFrame {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  std::int64_t time = 0;
};
