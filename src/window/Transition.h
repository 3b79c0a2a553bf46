#pragma once

#include <chrono>

// How long a view takes to show a change of the window's state: the state
// keeps the pace of its last change beside the value, and the view reads it
// when it applies that change.
struct Transition {
  std::chrono::milliseconds duration{0};

  bool operator==(const Transition&) const = default;

  // The sidebar shown or hidden from its button or by a request to show
  // the saved links; a toast coming or going.
  static constexpr Transition standard() { return {std::chrono::milliseconds(180)}; }
  // The sidebar hidden as a side effect of another choice (a portrait
  // display mode, a click on the video).
  static constexpr Transition sideEffect() { return {std::chrono::milliseconds(160)}; }
};
