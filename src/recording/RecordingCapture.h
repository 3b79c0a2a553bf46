#pragma once

#include <functional>

#include "recording/CapturedAudioChunk.h"
#include "recording/CapturedVideoFrame.h"
#include "recording/RecorderError.h"

// A running capture of the player's pictures and the system sound, as the
// recording controller sees it. Started and stopped on the main thread.
class RecordingCapture {
public:
  struct Handlers {
    // Main loop; must return quickly.
    std::function<void(CapturedVideoFrame)> onVideo;
    // Any thread (the audio capture thread); must not block.
    std::function<void(CapturedAudioChunk)> onAudio;
    // Main loop, at most once: the capture stopped by itself.
    std::function<void(RecorderFailure)> onError;
  };

  virtual ~RecordingCapture() = default;
  virtual void start(Handlers handlers) = 0;
  // No handler runs once this returns. Harmless after onError.
  virtual void stop() = 0;
};
