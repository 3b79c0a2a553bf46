#pragma once

#include <filesystem>
#include <memory>

#include "platform/Lifetime.h"
#include "platform/MpvMediaPlayer.h"
#include "playback/FaceSource.h"
#include "surface/FaceDetectionThread.h"

// Faces in the native player's newest picture: the frame is grabbed from mpv
// and searched with OpenCV's frontal face cascade on a worker thread, so the
// main thread never waits. The worker starts with the first frame to search,
// so a session without Smart Reframe never starts it. Main thread only.
class OpenCvFaceSource final : public FaceSource {
public:
  // Debian's opencv-data installs it here.
  static constexpr const char* defaultCascadeFile =
      "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

  // `player` must outlive the source. A cascade that cannot be read makes
  // every look with a frame answer no faces.
  explicit OpenCvFaceSource(MpvMediaPlayer& player, std::filesystem::path cascadeFile = defaultCascadeFile);

  // A look still under way when the source goes away never answers.
  void findFaces(Completion completion) override;

private:
  MpvMediaPlayer& player_;
  const std::filesystem::path cascadeFile_;
  std::unique_ptr<FaceDetectionThread> detector_;
  // Frames answered after the source went away find it ended.
  Lifetime lifetime_;
};
