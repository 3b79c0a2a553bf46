// A recording in a process of its own, for tests that kill it midway. It
// writes the file named by its argument from flat pictures and silence at 30
// frames a second, and after each picture prints the time it has recorded
// so far, in microseconds, on a line of its own. It stops by itself after a
// minute.

#include <chrono>
#include <cstdio>
#include <thread>
#include <variant>

#include <glib.h>

#include "recording/PlayerCaptureWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  constexpr PixelSize size{320, 180};
  auto created = PlayerCaptureWriter::create(argv[1], size);
  if (auto* failure = std::get_if<RecorderFailure>(&created)) {
    std::fprintf(stderr, "%s\n", failure->message.c_str());
    return 1;
  }
  auto& writer = *std::get<std::unique_ptr<PlayerCaptureWriter>>(created);
  constexpr std::int64_t frameInterval = 1'000'000 / 30;
  constexpr int chunkFrames = CapturedAudioChunk::sampleRate / 30;
  const std::int64_t start = g_get_monotonic_time();
  auto next = std::chrono::steady_clock::now();
  for (std::int64_t frame = 0; frame < 60 * 30; ++frame) {
    const std::int64_t time = start + frame * frameInterval;
    CapturedAudioChunk chunk;
    chunk.time = time;
    chunk.samples.assign(static_cast<std::size_t>(chunkFrames) * CapturedAudioChunk::channels, 0.0F);
    writer.appendAudio(std::move(chunk));
    CapturedVideoFrame picture;
    picture.time = time;
    picture.width = size.width;
    picture.height = size.height;
    picture.stride = static_cast<std::size_t>(size.width) * 4;
    // A grey that changes with the frame, so every picture is new.
    picture.pixels.assign(picture.stride * static_cast<std::size_t>(size.height),
                          static_cast<std::uint8_t>(64 + frame % 128));
    writer.appendVideo(std::move(picture));
    std::printf("%lld\n", static_cast<long long>(time - start));
    std::fflush(stdout);
    next += std::chrono::microseconds(frameInterval);
    std::this_thread::sleep_until(next);
  }
  return 0;
}
