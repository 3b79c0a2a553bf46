#pragma once

#include <cstdint>
#include <vector>

// One decoded picture, 4 bytes a pixel in the order blue, green, red, unused,
// rows top to bottom without padding (stride is width × 4).
struct VideoFrame {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pixels;
};
