/*
 * Computes the crop rectangle first and then the player rectangle inside it. The manual and smart
 * modes size the picture to cover the crop and shift it, the enlargement follows, and the rotated
 * mode replaces the result altogether.
 */
#include "playback/PlayerFrameGeometry.h"

#include <algorithm>

namespace {

constexpr double portraitWidthShare = 9 * 0.0625;  // 9/16 of the height
constexpr double enlargement = 1.13;

}  // namespace

PlayerFrame playerFrame(const PlayerFrameInput& input) {
  const double width = input.viewWidth;
  const double height = input.viewHeight;
  const PortraitDisplayMode mode = input.mode;

  PlayerFrame frame;
  frame.aspectFill = mode != PortraitDisplayMode::normal;
  frame.clipsToCrop = mode != PortraitDisplayMode::normal;
  frame.rotated = mode == PortraitDisplayMode::rotate;

  PlayerRect& crop = frame.crop;
  if (mode == PortraitDisplayMode::normal) {
    crop = {0, 0, width, height};
  } else {
    // A 1600 × 900 view gives a crop 506.25 wide at x 546.875. In a view narrower than the crop, x
    // turns negative.
    crop.width = height * portraitWidthShare;
    crop.height = height;
    crop.x = (width - crop.width) * 0.5;
    crop.y = (height - crop.height) * 0.5;
  }

  PlayerRect player{0, 0, crop.width, crop.height};
  const bool panned = mode == PortraitDisplayMode::manual || mode == PortraitDisplayMode::smart;
  if (panned && input.pictureWidth > 0 && input.pictureHeight > 0) {
    const double aspect = input.pictureWidth / input.pictureHeight;
    const double containerAspect = crop.height <= 1 ? crop.width : crop.width / crop.height;
    if (containerAspect < aspect) {
      player.width = aspect * crop.height;
      const double overflow = std::max(player.width - crop.width, 0.0);
      // Pan +1 gives x = 0, 0 gives half the overflow to the left and −1 all of it. A 16:9 picture
      // in that crop is 1600 wide, so x runs from 0 to −1093.75.
      player.x = input.horizontalPan * overflow * 0.5 - overflow * 0.5;
      player.y = 0;
      player.height = crop.height;
    } else {
      // The picture is no wider than the crop, so the excess height is centred and the pan has no
      // effect.
      player.height = crop.width / std::max(aspect, 0.01);
      player.y = (player.height - crop.height) * -0.5;
      player.x = 0;
      player.width = crop.width;
    }
  }
  if (mode == PortraitDisplayMode::fill || panned) {
    const double growth = enlargement - 1;
    // The origin moves before the size changes, since both use the old size: width 1600 becomes
    // 1808 and x drops by 104, which keeps the centre in place.
    player.x -= player.width * growth * 0.5;
    player.y -= player.height * growth * 0.5;
    player.width += player.width * growth;
    player.height += player.height * growth;
  }
  if (frame.rotated) {
    // Landscape bounds centred on the crop rectangle, then turned.
    player = {(crop.width - crop.height) * 0.5, (crop.height - crop.width) * 0.5, crop.height, crop.width};
  }
  frame.player = player;
  return frame;
}

double draggedPan(double startPan, double startX, double x, double viewWidth) {
  // In a view 1000 wide, a drag of 175 adds 0.5. The lower bound of 1 prevents division by zero.
  return std::clamp(startPan + (x - startX) / std::max(viewWidth * 0.35, 1.0), -1.0, 1.0);
}
