/*
 * A look grabs a frame from the player and, when one comes, moves it with the completion to a
 * detection thread that later looks reuse.
 */
#include "surface/OpenCvFaceSource.h"

#include <utility>

OpenCvFaceSource::OpenCvFaceSource(MpvMediaPlayer& player, std::filesystem::path cascadeFile)
    : player_(player), cascadeFile_(std::move(cascadeFile)) {}

void OpenCvFaceSource::findFaces(Completion completion) {
  player_.grabFrame([this, token = lifetime_.token(),
                     completion = std::move(completion)](std::optional<VideoFrame> frame) mutable {
    // Comes before any use of a member, since `this` may be gone by now.
    if (!token) return;
    // Already on the main loop, so answering here is not inside findFaces().
    if (!frame) {
      completion(std::nullopt);
      return;
    }
    if (!detector_) detector_ = std::make_unique<FaceDetectionThread>(cascadeFile_);
    detector_->detect(std::move(*frame), std::move(completion));
  });
}
