/*
 * The flag `seeking` decides whether the knob follows the model's time or the drag, and endDrag()
 * clears it, so a second release gives nothing.
 */
#include "playback/SeekSliderState.h"

#include <algorithm>
#include <cmath>

double SeekSliderState::upperBound(double duration) {
  // NaN and infinity give 1, and so does a length of 0.4; 90 stays 90.
  return std::isfinite(duration) ? std::max(duration, 1.0) : 1.0;
}

double SeekSliderState::displayedValue(double currentTime) const {
  return seeking ? seekValue : currentTime;
}

void SeekSliderState::beginDrag(double currentTime) {
  seeking = true;
  seekValue = currentTime;
}

void SeekSliderState::moveKnob(double value) {
  seekValue = value;
}

std::optional<double> SeekSliderState::endDrag() {
  if (!seeking) return std::nullopt;
  seeking = false;
  return seekValue;
}
