#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "playback/SmartReframe.h"

// Finds faces in the newest picture of the native player, for Smart Reframe.
class FaceSource {
public:
  // Called on the main loop with the faces of a frame not looked at before,
  // or with nothing when there was no such frame (paused, audio only, no
  // item). A failed detection counts as no faces.
  using Completion = std::function<void(std::optional<std::vector<FaceBox>>)>;

  virtual ~FaceSource() = default;
  // Starts one look; `completion` runs later, never inside the call.
  virtual void findFaces(Completion completion) = 0;
};
