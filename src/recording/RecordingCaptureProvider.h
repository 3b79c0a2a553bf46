#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "recording/CaptureGeometry.h"
#include "recording/PlayerRecordingQuality.h"
#include "recording/RecorderError.h"
#include "recording/RecordingCapture.h"

// What the recording controller records: the player surface in the main
// window. Main thread only. A start asks, in this order: whether there is
// something to record (before and again after the destination is chosen),
// the size of the recording's picture, then the capture itself.
class RecordingCaptureProvider {
public:
  virtual ~RecordingCaptureProvider() = default;

  // Whether the main window is shown and not minimized and the registered
  // player surface lies inside it, now.
  virtual bool isSurfaceAvailable() = 0;
  // Fixes the capture area of the surface now and gives the picture size of
  // the file; a failure is one of the capture's (window, display, area).
  virtual std::variant<PixelSize, RecorderFailure> prepare(PlayerRecordingQuality quality) = 0;
  using OpenedCapture = std::variant<std::unique_ptr<RecordingCapture>, RecorderFailure>;
  // Opens the capture of the prepared area and hands it, not started yet, to
  // `done` on the main loop; a failure is the capture source's own (the sound
  // server). The sound server may be slow to answer, so `done` may come many
  // turns later, and never once the provider is gone.
  virtual void openCapture(std::function<void(OpenedCapture)> done) = 0;
};
