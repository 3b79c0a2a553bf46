#pragma once

#include <optional>

#include "playback/FaceSource.h"

// A face source that finds no face in any picture, at once: for tests of the
// window, where the display modes that follow faces are not under test.
struct NoFaces final : FaceSource {
  void findFaces(Completion completion) override { completion(std::nullopt); }
};
