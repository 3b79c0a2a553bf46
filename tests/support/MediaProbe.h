#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What ffprobe and ffmpeg read back from a media file the code under test
// wrote. A failure to run either throws std::runtime_error.

struct ProbedStream {
  std::string codecType;  // "video" or "audio"
  std::string codecName;
  std::string profile;
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frameCount = 0;
  double startTime = 0;
  double duration = 0;
  std::string colorSpace;
};

std::vector<ProbedStream> probeStreams(const std::filesystem::path& file);
// The first stream of `codecType`; fails the test when there is none.
ProbedStream probeStream(const std::filesystem::path& file, const std::string& codecType);

// The audio track mixed to mono, 32-bit float at 48 kHz, from the file's start.
std::vector<float> decodeMonoAudio(const std::filesystem::path& file);
// The frequency of a steady tone, from its zero crossings.
double toneFrequency(const std::vector<float>& samples, std::size_t first, std::size_t count, int sampleRate = 48000);
double rootMeanSquare(const std::vector<float>& samples, std::size_t first, std::size_t count);

// The picture shown `seconds` into the file, as 24-bit RGB rows.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
DecodedPicture decodePicture(const std::filesystem::path& file, double seconds);
