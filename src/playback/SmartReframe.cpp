#include "playback/SmartReframe.h"

#include <algorithm>

namespace SmartReframe {

double targetPan(const std::vector<FaceBox>& faces) {
  if (faces.empty()) return 0;
  // The first face of largest area: a strict comparison keeps the earlier
  // one among equals, as a stable sort by area would.
  const FaceBox* largest = &faces.front();
  for (const auto& face : faces) {
    if (face.width * face.height > largest->width * largest->height) largest = &face;
  }
  const double middle = largest->x + largest->width * 0.5;
  return std::clamp((0.5 - middle) * 2, -1.0, 1.0);
}

double nextPan(double pan, const std::vector<FaceBox>& faces) { return pan + (targetPan(faces) - pan) * easing; }

}  // namespace SmartReframe
