#pragma once

#include <chrono>
#include <vector>

// Face-following in Smart Reframe: every tick the pan moves a fixed share of
// the way towards the position that centres the largest face, or towards the
// middle when there is none.
struct FaceBox {
  // Normalised to the picture, 0 … 1, x from the left edge.
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

namespace SmartReframe {

inline constexpr std::chrono::milliseconds tickInterval{450};
inline constexpr double easing = 0.35;

// The pan that centres the largest face (the first reported among equals),
// clamped to −1 … 1; 0 without faces.
double targetPan(const std::vector<FaceBox>& faces);
double nextPan(double pan, const std::vector<FaceBox>& faces);

}  // namespace SmartReframe
