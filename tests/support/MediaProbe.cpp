/*
 * Reads media files back by running ffprobe and ffmpeg as child processes and turning their
 * standard output into values a test can compare. Probing parses ffprobe's JSON into stream
 * records, while decoding takes raw samples or pixels from ffmpeg's output. Both go through one
 * helper that throws when a tool cannot start or fails; a missing stream or a picture of the wrong
 * size is instead recorded as a test failure, and the caller still gets a value. The tone and
 * loudness measures work on decoded samples alone.
 */
#include "support/MediaProbe.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"

namespace {

// Runs a program and returns every byte it wrote on standard output.
std::string run(std::vector<std::string> arguments) {
  // These pointers lead into the strings of `arguments`, which must stay unchanged until the
  // process has been spawned.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GErrorOwner error;
  const auto process = GObjectPtr<GSubprocess>::adopt(g_subprocess_newv(
      argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
      error.out()));
  if (!process) throw std::runtime_error(arguments.front() + ": " + error.get()->message);
  GBytes* outputBytes = nullptr;
  GBytes* errorBytes = nullptr;
  // Drains both pipes together and waits for the exit, so a tool that writes much on one of them
  // cannot stall on a full pipe.
  const bool ran = g_subprocess_communicate(process.get(), nullptr, nullptr, &outputBytes, &errorBytes, error.out());
  const GBytesPtr output(outputBytes);
  const GBytesPtr errorOutput(errorBytes);
  // Empty output can come as a null pointer. The explicit size keeps zero bytes, which raw samples
  // and pixels contain.
  const auto bytesOf = [](GBytes* bytes) {
    gsize size = 0;
    const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    return data ? std::string(data, size) : std::string();
  };
  if (!ran || !g_subprocess_get_successful(process.get())) {
    throw std::runtime_error(arguments.front() + " failed: " + bytesOf(errorOutput.get()));
  }
  return bytesOf(output.get());
}

// ffprobe quotes some numbers, so "48000" and 48000 both give 48000. A missing key gives 0, as
// does text that is no number. The parsing ignores the locale.
double number(const nlohmann::json& object, const char* key) {
  if (!object.contains(key)) return 0;
  const auto& value = object[key];
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return g_ascii_strtod(value.get<std::string>().c_str(), nullptr);
  return 0;
}

std::string text(const nlohmann::json& object, const char* key) {
  return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

}  // namespace

std::vector<ProbedStream> probeStreams(const std::filesystem::path& file) {
  const auto json = nlohmann::json::parse(
      run({"ffprobe", "-v", "error", "-count_packets", "-show_streams", "-of", "json", file.string()}));
  std::vector<ProbedStream> streams;
  for (const auto& entry : json["streams"]) {
    ProbedStream stream;
    stream.codecType = text(entry, "codec_type");
    stream.codecName = text(entry, "codec_name");
    stream.profile = text(entry, "profile");
    stream.width = static_cast<int>(number(entry, "width"));
    stream.height = static_cast<int>(number(entry, "height"));
    stream.sampleRate = static_cast<int>(number(entry, "sample_rate"));
    stream.channels = static_cast<int>(number(entry, "channels"));
    // A fragmented MP4 announces no count in its header: then the packets
    // read, one a frame, count.
    stream.frameCount = static_cast<std::int64_t>(number(entry, "nb_frames"));
    if (stream.frameCount == 0) stream.frameCount = static_cast<std::int64_t>(number(entry, "nb_read_packets"));
    stream.startTime = number(entry, "start_time");
    stream.duration = number(entry, "duration");
    stream.colorSpace = text(entry, "color_space");
    streams.push_back(stream);
  }
  return streams;
}

ProbedStream probeStream(const std::filesystem::path& file, const std::string& codecType) {
  for (const auto& stream : probeStreams(file)) {
    if (stream.codecType == codecType) return stream;
  }
  ADD_FAILURE() << file << " has no " << codecType << " stream";
  return {};
}

std::vector<float> decodeMonoAudio(const std::filesystem::path& file) {
  const std::string bytes = run({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-ac",
                                 "1", "-ar", "48000", "-f", "f32le", "-"});
  // The division drops an incomplete sample at the end: 10 bytes make 2 samples.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Crossings at 100, 200 and 300 enclose two periods in 200 samples, so at 48000 Hz the result is 2
// * 48000 / 200 = 480 Hz.
double toneFrequency(const std::vector<float>& samples, std::size_t first, std::size_t count, int sampleRate) {
  const std::size_t end = std::min(samples.size(), first + count);
  std::size_t firstCrossing = 0;
  std::size_t lastCrossing = 0;
  int crossings = 0;
  for (std::size_t index = first + 1; index < end; ++index) {
    // Only rises count, one a period; the run -0.1, 0, 0.1 counts once, at the 0.
    if (samples[index - 1] < 0 && samples[index] >= 0) {
      if (crossings == 0) firstCrossing = index;
      lastCrossing = index;
      ++crossings;
    }
  }
  // A single crossing spans no period and would divide by zero.
  if (crossings < 2) return 0;
  return (crossings - 1) * static_cast<double>(sampleRate) / static_cast<double>(lastCrossing - firstCrossing);
}

double rootMeanSquare(const std::vector<float>& samples, std::size_t first, std::size_t count) {
  const std::size_t end = std::min(samples.size(), first + count);
  // A range that starts at or past the last sample counts as silence.
  if (end <= first) return 0;
  double sum = 0;
  for (std::size_t index = first; index < end; ++index) sum += double{samples[index]} * samples[index];
  return std::sqrt(sum / static_cast<double>(end - first));
}

DecodedPicture decodePicture(const std::filesystem::path& file, double seconds) {
  const auto video = probeStream(file, "video");
  char time[G_ASCII_DTOSTR_BUF_SIZE];
  // Writes a decimal point in every locale, as ffmpeg expects.
  g_ascii_dtostr(time, sizeof time, seconds);
  const std::string bytes = run({"ffmpeg", "-nostdin", "-v", "error", "-ss", time, "-i", file.string(), "-map",
                                 "0:v:0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  DecodedPicture picture{video.width, video.height, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  // Three bytes a pixel: 4 x 2 needs 24. A time past the end yields no frame and fails here too.
  if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
    ADD_FAILURE() << "decoded " << picture.rgb.size() << " bytes for a " << picture.width << " x " << picture.height
                  << " picture";
  }
  return picture;
}
