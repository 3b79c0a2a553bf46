#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/GLibPtr.h"
#include "recording/PlayerCaptureWriter.h"
#include "support/MediaProbe.h"
#include "support/RecordingWriter.h"
#include "support/TemporaryDirectory.h"

namespace {

// In microseconds, the unit of g_get_monotonic_time: a thirtieth of a second, cut to a whole
// number. Sixty of them make 1,999,980, just under two seconds.
constexpr std::int64_t frameInterval = 33'333;

// Whether the file ends with the index of its fragments (an "mfra" box closed
// by an "mfro" that gives its size): the trailer that lets players seek
// without reading every fragment.
bool endsWithFragmentIndex(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const auto bigEndian = [](const char* bytes) {
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) value = value << 8 | static_cast<std::uint8_t>(bytes[index]);
    return value;
  };
  char last[16];
  if (!file.seekg(-16, std::ios::end) || !file.read(last, sizeof last)) return false;
  if (std::string(last + 4, 4) != "mfro") return false;
  char head[8];
  const auto indexSize = static_cast<std::streamoff>(bigEndian(last + 12));
  if (!file.seekg(-indexSize, std::ios::end) || !file.read(head, sizeof head)) return false;
  return std::string(head + 4, 4) == "mfra" && bigEndian(head) == indexSize;
}

// Builds a frame of four bytes per pixel with no padding between rows: 160 x 120 has a stride of
// 640 and 76,800 bytes in all. Blue and green keep the zero that resize gives them.
CapturedVideoFrame solidFrame(int width, int height, std::int64_t time) {
  CapturedVideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = static_cast<std::size_t>(width) * 4;
  frame.time = time;
  frame.pixels.resize(frame.stride * static_cast<std::size_t>(height));
  for (std::size_t offset = 0; offset < frame.pixels.size(); offset += 4) {
    // B, G, R, A: opaque red.
    frame.pixels[offset + 2] = 230;
    frame.pixels[offset + 3] = 255;
  }
  return frame;
}

// A 440 Hz tone at half scale whose phase follows the clock, so chunks cut
// anywhere join without a click.
CapturedAudioChunk toneChunk(std::int64_t time, int frames) {
  // Samples are interleaved stereo, so the same value is pushed twice, once for each channel, and
  // the chunk holds 2 * frames entries.
  CapturedAudioChunk chunk;
  chunk.time = time;
  const double start = static_cast<double>(time) / 1e6;
  for (int index = 0; index < frames; ++index) {
    const double seconds = start + static_cast<double>(index) / CapturedAudioChunk::sampleRate;
    const auto value = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * seconds));
    chunk.samples.push_back(value);
    chunk.samples.push_back(value);
  }
  return chunk;
}

// Used as the message of a failed assertion, so it has to handle both alternatives: the failure's
// sentence or the path.
std::string describe(const PlayerCaptureWriter::Outcome& outcome) {
  if (const auto* failure = std::get_if<RecorderFailure>(&outcome)) return failure->message;
  return std::get<std::filesystem::path>(outcome).string();
}

// What creating a writer at `path` answers (its failure, or "created"),
// asked in a child process that sees `folder` as an empty file system
// mounted read-only; nothing where no unprivileged process may mount one.
std::optional<std::string> creationFailureInReadOnlyFolder(const std::filesystem::path& folder,
                                                           const std::filesystem::path& path) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string answer;
    // A mount namespace of its own, so the mount never reaches the machine.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("velmora-test", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0) {
      auto created = PlayerCaptureWriter::create(path, {64, 64});
      const auto* failure = std::get_if<RecorderFailure>(&created);
      answer = failure ? failure->message : "created";
    }
    const ssize_t ignored = ::write(channel[1], answer.data(), answer.size());
    static_cast<void>(ignored);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
  ::close(channel[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (child <= 0 || answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace

// Two seconds of frames at 30 per second, half-size pictures that the writer
// scales up, and a tone that starts a third of a second before the first
// frame: the file must start with both picture and sound.
TEST(PlayerCaptureWriterTest, WritesH264AndAacThatStartTogether) {
  TemporaryDirectory directory;
  const auto path = directory / "round trip.mp4";
  auto writer = createWriter(path, {320, 240});
  ASSERT_TRUE(writer);

  const std::int64_t base = g_get_monotonic_time();
  constexpr int chunkFrames = 960;
  std::int64_t audioTime = base - 330'000;
  auto nextTick = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 60; ++frame) {
    const std::int64_t frameTime = base + frame * frameInterval;
    while (audioTime < frameTime + frameInterval) {
      writer->appendAudio(toneChunk(audioTime, chunkFrames));
      audioTime += std::int64_t{chunkFrames} * 1'000'000 / CapturedAudioChunk::sampleRate;
    }
    writer->appendVideo(solidFrame(160, 120, frameTime));
    // A frame with the time of the one before is not another frame.
    if (frame % 10 == 5) writer->appendVideo(solidFrame(160, 120, frameTime));
    // Frames come at the pace a screen gives them, as in a recording.
    nextTick += std::chrono::microseconds(frameInterval);
    std::this_thread::sleep_until(nextTick);
  }
  const auto outcome = finishAndWait(*writer);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(outcome)) << describe(outcome);
  EXPECT_EQ(std::get<std::filesystem::path>(outcome), path);
  EXPECT_TRUE(endsWithFragmentIndex(path)) << "the trailer was not written";

  const auto video = probeStream(path, "video");
  EXPECT_EQ(video.codecName, "h264");
  EXPECT_EQ(video.profile, "High");
  EXPECT_EQ(video.width, 320);
  EXPECT_EQ(video.height, 240);
  EXPECT_EQ(video.colorSpace, "bt709");
  EXPECT_NEAR(static_cast<double>(video.frameCount), 60, 2);
  EXPECT_NEAR(video.duration, 2.0, 0.1);

  const auto audio = probeStream(path, "audio");
  EXPECT_EQ(audio.codecName, "aac");
  EXPECT_EQ(audio.sampleRate, 48000);
  EXPECT_EQ(audio.channels, 2);
  EXPECT_NEAR(audio.duration, 2.0, 0.1);
  EXPECT_NEAR(audio.startTime, video.startTime, 0.03);

  const auto samples = decodeMonoAudio(path);
  ASSERT_GT(samples.size(), 48000u);
  EXPECT_GT(rootMeanSquare(samples, 240, 960), 0.2) << "the sound starts with silence";
  EXPECT_NEAR(toneFrequency(samples, 4800, 48000), 440, 3);

  const auto picture = decodePicture(path, 0);
  ASSERT_FALSE(picture.rgb.empty());
  const auto* centre = &picture.rgb[(static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2) * 3];
  EXPECT_NEAR(centre[0], 230, 12);
  EXPECT_NEAR(centre[1], 0, 12);
  EXPECT_NEAR(centre[2], 0, 12);
}

TEST(PlayerCaptureWriterTest, NoFrameMeansNoFile) {
  TemporaryDirectory directory;
  const auto path = directory / "empty.mp4";
  auto writer = createWriter(path, {640, 360});
  ASSERT_TRUE(writer);
  // Creation already puts a file on disk. This makes the check at the end meaningful: the file has
  // been removed, not merely never written.
  EXPECT_TRUE(std::filesystem::exists(path));
  // Sound alone does not make a recording; the outcome is still that no frame was captured.
  writer->appendAudio(toneChunk(g_get_monotonic_time(), 960));
  const auto outcome = finishAndWait(*writer);
  ASSERT_TRUE(std::holds_alternative<RecorderFailure>(outcome));
  EXPECT_EQ(std::get<RecorderFailure>(outcome).error, RecorderError::noFramesCaptured);
  EXPECT_EQ(std::get<RecorderFailure>(outcome).message, "No video frames were captured.");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlayerCaptureWriterTest, AWriterDestroyedUnfinishedLeavesNoHeaderOnlyFile) {
  TemporaryDirectory directory;
  const auto path = directory / "dropped.mp4";
  // Destroys the writer at once, without a call to finish, so the clean-up has to happen in its
  // destructor.
  createWriter(path, {640, 360}).reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlayerCaptureWriterTest, AnExistingFileOrLinkIsReplaced) {
  TemporaryDirectory directory;
  const auto kept = directory / "kept.txt";
  // This file is the target of the link below. A writer that opened the path without removing the
  // link first would write through it and change this text.
  writeFile(kept, "kept");
  struct Case {
    const char* label;
    std::filesystem::path path;
    void (*prepare)(const std::filesystem::path& path, const std::filesystem::path& kept);
  } cases[] = {
      {"a file", directory / "old.mp4",
       [](const std::filesystem::path& path, const std::filesystem::path&) { writeFile(path, "old"); }},
      {"a link", directory / "link.mp4",
       [](const std::filesystem::path& path, const std::filesystem::path& target) {
         std::filesystem::create_symlink(target, path);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.prepare(c.path, kept);
    auto writer = createWriter(c.path, {64, 64});
    ASSERT_TRUE(writer);
    // One frame is enough for a file that can be probed.
    writer->appendVideo(solidFrame(64, 64, g_get_monotonic_time()));
    const auto outcome = finishAndWait(*writer);
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(outcome)) << describe(outcome);
    // Reading the type of the path itself, not of its target, shows that a regular file has taken
    // the link's place.
    EXPECT_FALSE(std::filesystem::is_symlink(c.path));
    EXPECT_EQ(probeStream(c.path, "video").codecName, "h264");
  }
  EXPECT_EQ(readFile(kept), "kept");
}

TEST(PlayerCaptureWriterTest, AFailedCreationNamesTheStepThatFailed) {
  TemporaryDirectory directory;
  writeFile(directory / "plain", "x");
  std::filesystem::create_directory(directory / "folder.mp4");
  struct Case {
    const char* label;
    std::filesystem::path path;
    const char* message;
  } cases[] = {
      {"inside a file", directory / "plain" / "inside.mp4", "The recording file could not be created: Not a directory."},
      {"a folder", directory / "folder.mp4", "The existing file could not be removed: Is a directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto created = PlayerCaptureWriter::create(c.path, {64, 64});
    ASSERT_TRUE(std::holds_alternative<RecorderFailure>(created));
    EXPECT_EQ(std::get<RecorderFailure>(created).message, c.message);
  }
  EXPECT_TRUE(std::filesystem::is_directory(directory / "folder.mp4"));
}

// A read-only file system refuses even the removal of a file that is not
// there; what failed for the user is creating the file.
TEST(PlayerCaptureWriterTest, InAReadOnlyFolderTheCreationIsWhatFails) {
  TemporaryDirectory directory;
  const auto message = creationFailureInReadOnlyFolder(directory.path(), directory / "new.mp4");
  if (!message) GTEST_SKIP() << "this system lets no test mount a read-only folder";
  EXPECT_EQ(*message, "The recording file could not be created: Read-only file system.");
}

namespace {

// The next line the child writes, or nothing when it ends or stays silent for
// 10 s.
std::optional<std::string> readLine(int descriptor, std::string& buffer) {
  while (true) {
    if (const auto end = buffer.find('\n'); end != std::string::npos) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      return line;
    }
    pollfd readable{descriptor, POLLIN, 0};
    if (::poll(&readable, 1, 10'000) <= 0) return std::nullopt;
    char bytes[256];
    const ssize_t count = ::read(descriptor, bytes, sizeof bytes);
    if (count <= 0) return std::nullopt;
    buffer.append(bytes, static_cast<std::size_t>(count));
  }
}

}  // namespace

// A recording whose process is killed outright leaves a file that plays for
// about as long as it had recorded.
TEST(PlayerCaptureWriterTest, ARecordingKilledMidwayLeavesAFileThatPlays) {
  TemporaryDirectory directory;
  const auto path = directory / "killed.mp4";
  std::string child = RECORDING_WRITER_CHILD;
  std::string file = path.string();
  char* argv[] = {child.data(), file.data(), nullptr};
  GPid pid = 0;
  int output = -1;
  GErrorOwner error;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                       nullptr, &output, nullptr, error.out()))
      << error.get()->message;
  std::string buffer;
  double recorded = 0;
  while (recorded < 3.5) {
    const auto line = readLine(output, buffer);
    if (!line) break;
    recorded = std::stod(*line) / 1e6;
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  g_spawn_close_pid(pid);
  ::close(output);
  ASSERT_GE(recorded, 3.5) << "the recording stopped early";
  ASSERT_TRUE(WIFSIGNALED(status));

  const auto video = probeStream(path, "video");
  EXPECT_NEAR(video.duration, recorded, 2.0);
  EXPECT_NEAR(probeStream(path, "audio").duration, recorded, 2.0);
}
