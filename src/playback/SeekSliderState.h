#pragma once

#include <optional>

// The seek slider's drag, apart from its widget; each slider keeps its own.
// While the user holds the knob it shows the dragged value and the model's
// time ticks leave it alone; letting go seeks once, to the dragged value.
// A press that never moves the knob seeks to where the knob stood, the
// model's current time, so a click on the knob is not a jump to the start.
// Main thread only, like the slider it belongs to.
struct SeekSliderState {
  bool seeking = false;
  // Seconds; the knob's position during a drag.
  double seekValue = 0;

  // The slider's range is 0 to this: never empty, even with no known length
  // (nothing loaded, a live stream, a web player).
  static double upperBound(double duration);

  // What the knob shows while the model is at `currentTime`.
  double displayedValue(double currentTime) const;

  // The pointer went down on the slider while the model was at `currentTime`.
  void beginDrag(double currentTime);
  // The user moved the knob to `value`. Never seeks.
  void moveKnob(double value);
  // The pointer let go: the time to seek to, or nothing when no drag ran.
  std::optional<double> endDrag();
};
