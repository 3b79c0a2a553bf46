#pragma once

#include <cstdint>
#include <vector>

// A stretch of system sound: interleaved 32-bit float stereo at 48 kHz, left
// then right. `time` is the monotonic clock (g_get_monotonic_time(),
// microseconds) at which its first sample played.
struct CapturedAudioChunk {
  static constexpr int sampleRate = 48'000;
  static constexpr int channels = 2;

  std::vector<float> samples;
  std::int64_t time = 0;
  // Set by the writer when sound before this chunk was dropped, so its time
  // is measured anew instead of counted on from the previous chunk.
  bool followsGap = false;

  int frameCount() const { return static_cast<int>(samples.size() / channels); }
};
