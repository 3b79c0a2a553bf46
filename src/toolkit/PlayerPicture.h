#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One picture of a player: 32-bit BGRA with premultiplied alpha (RGBA when
// `rgba` is set, the order GL keeps pictures in), `stride` bytes a row; rows
// run from the bottom up when `bottomUp` is set (as GL reads them), else from
// the top. `time` is the monotonic clock (g_get_monotonic_time(),
// microseconds) when it was taken.
struct PlayerPicture {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  bool rgba = false;
  bool bottomUp = false;
  std::int64_t time = 0;
};
