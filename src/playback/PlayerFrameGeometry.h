#pragma once

#include "platform/PlayerRect.h"
#include "playback/PortraitDisplayMode.h"

// Where the picture goes in each display mode. Pure arithmetic, in the player
// area's own coordinates with the origin at the lower left and y upwards (all
// rectangles are vertically centred, so a view with y downwards uses the same
// numbers).
struct PlayerFrame {
  // The crop rectangle, in the player area.
  PlayerRect crop;
  // The player rectangle, in the crop rectangle. In the rotated mode this is
  // the turned picture's unturned bounds (C.height × C.width), centred in the
  // crop rectangle and turned a quarter clockwise about its centre.
  PlayerRect player;
  // Whether the crop rectangle cuts off what lies outside it.
  bool clipsToCrop = false;
  bool rotated = false;
  // Aspect fill (true) or fit (false) of the picture in the player rectangle.
  bool aspectFill = false;
};

struct PlayerFrameInput {
  PortraitDisplayMode mode = PortraitDisplayMode::normal;
  double viewWidth = 0;
  double viewHeight = 0;
  // The picture's presentation size; 0 when there is none (audio, no item).
  double pictureWidth = 0;
  double pictureHeight = 0;
  // −1 … 1: +1 shows the left edge of a wide picture, −1 its right edge.
  double horizontalPan = 0;
};

PlayerFrame playerFrame(const PlayerFrameInput& input);

// Manual reframe: the pan after dragging from x₀ to x with the pan p₀ at the
// start; 0.35 of the view's width moves it from 0 to 1.
double draggedPan(double startPan, double startX, double x, double viewWidth);
