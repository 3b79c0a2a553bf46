#pragma once

// A plain rectangle of the player area and of what is drawn in it: the frame
// geometry computes these, and a recording surface reports one.
struct PlayerRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PlayerRect&) const = default;
};
