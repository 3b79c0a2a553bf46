#include "surface/MpvVideoOutput.h"

#include <cstdlib>
#include <utility>

#include "platform/SoftwareGraphics.h"
#include "surface/MpvVideoArea.h"
#include "surface/MpvVideoPicture.h"

MpvVideoOutput::Kind MpvVideoOutput::kindFromEnvironment() {
  const char* name = std::getenv("VELMORA_VIDEO_OUTPUT");
  return kindFor(name ? name : "", SoftwareGraphics::isSoftwareOnlyHere());
}

MpvVideoOutput::Kind MpvVideoOutput::kindFor(std::string_view requested, bool glIsSoftwareOnly) {
  if (requested == "software") return Kind::software;
  if (requested == "gl") return Kind::gl;
  return glIsSoftwareOnly ? Kind::software : Kind::gl;
}

std::unique_ptr<MpvVideoOutput> MpvVideoOutput::create(MpvMediaPlayer& player, Kind kind) {
  if (kind == Kind::software) return std::make_unique<MpvVideoPicture>(player);
  return std::make_unique<MpvVideoArea>(player);
}

MpvVideoOutput::MpvVideoOutput(MpvMediaPlayer& player) : player_(player) {
  // The player is shared: start from a known gravity and place.
  player_.setPanscan(0);
  player_.setVideoZoom(0);
  player_.setVideoPanX(0);
  player_.setVideoPanY(0);
}

void MpvVideoOutput::setAspectFill(bool fill) {
  if (fill == aspectFill_) return;
  aspectFill_ = fill;
  player_.setPanscan(fill ? 1.0 : 0.0);
}

void MpvVideoOutput::setPictureOffset(const PictureOffset& offset) {
  // Each change makes mpv draw the frame again, so only what changed is set:
  // following a face moves the picture sideways only.
  // The player sets them without waiting: mpv's video output may itself be
  // waiting for this thread to draw the pending frame.
  if (offset.zoom != pictureOffset_.zoom) player_.setVideoZoom(offset.zoom);
  if (offset.panX != pictureOffset_.panX) player_.setVideoPanX(offset.panX);
  if (offset.panY != pictureOffset_.panY) player_.setVideoPanY(offset.panY);
  pictureOffset_ = offset;
}

void MpvVideoOutput::readPicture(Region region, std::int64_t notBefore, Reader reader) {
  if (!reader) {
    pendingRead_.reset();
    return;
  }
  pendingRead_ = PendingRead{region, notBefore, std::move(reader)};
}

std::optional<MpvVideoOutput::PendingRead> MpvVideoOutput::takeDueRead(int width, int height, std::int64_t now) {
  if (!pendingRead_ || now < pendingRead_->notBefore) return std::nullopt;
  PendingRead read = std::move(*pendingRead_);
  pendingRead_.reset();
  const Region& region = read.region;
  if (region.x < 0 || region.y < 0 || region.width < 1 || region.height < 1 || region.width > width - region.x ||
      region.height > height - region.y) {
    return std::nullopt;
  }
  return read;
}

PlayerPicture MpvVideoOutput::pictureOf(const Region& region, std::int64_t time) {
  PlayerPicture picture;
  picture.width = region.width;
  picture.height = region.height;
  picture.stride = static_cast<std::size_t>(region.width) * 4;
  picture.time = time;
  picture.pixels.resize(picture.stride * static_cast<std::size_t>(region.height));
  return picture;
}
