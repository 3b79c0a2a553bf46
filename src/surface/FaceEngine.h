#pragma once

#include <vector>

#include "platform/VideoFrame.h"
#include "playback/SmartReframe.h"

// OpenCV's face finding, in a module of its own (velmora-faceengine.so) that
// the face detection thread loads with its first picture: OpenCV and its
// libraries cost a launch that never follows a face nothing. The module sees
// only this header and the plain value types it names.
namespace FaceEngine {

// One loaded cascade. Used on one thread at a time.
class Detector {
public:
  virtual ~Detector() = default;
  // Faces normalised to the frame, in detector order; none when the search
  // fails.
  virtual std::vector<FaceBox> findFaces(const VideoFrame& frame) = 0;
};

// The module's one entry point, named `createDetectorSymbol`: a detector for
// the cascade in `cascadeFile`, or null when the file is missing or broken.
using CreateDetector = Detector* (*)(const char* cascadeFile);
inline constexpr const char* createDetectorSymbol = "velmora_face_engine_create_detector";

}  // namespace FaceEngine
