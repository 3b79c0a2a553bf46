/*
 * Records the sound of a private PulseAudio server through SystemAudioCapture and checks its
 * pitch, loudness and timing, then checks the error given when no server can be reached. Chunks
 * arrive on the capture's thread and go into a ChunkCollector, whose mutex guards all that the two
 * threads share. The test's thread waits there for enough sound, stops the capture and then
 * measures copies of what was collected.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "recording/SystemAudioCapture.h"
#include "support/MediaProbe.h"
#include "support/PrivatePulseServer.h"
#include "support/TonePlayer.h"

namespace {

// What the capture thread delivered, for the test's thread to wait on.
class ChunkCollector {
public:
  void add(CapturedAudioChunk chunk) {
    const std::lock_guard lock(mutex_);
    times_.push_back(chunk.time);
    // Samples are interleaved stereo, so a step of 2 keeps the left channel. Silence before the
    // first sound is dropped but later zeros stay, so the wave is not cut: left values 0, 0, 0.1,
    // 0, 0.2 are stored as 0.1, 0, 0.2.
    for (std::size_t index = 0; index < chunk.samples.size(); index += 2) {
      const float left = chunk.samples[index];
      if (left != 0 || !samples_.empty()) samples_.push_back(left);
    }
    changed_.notify_all();
  }

  // Waits until `count` samples of sound came after the first non-silent
  // one; only a safety net bounds it.
  bool waitForSound(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is tested under the lock, also before the first wait, so sound that arrived
    // earlier is not missed. False means that the 30 seconds ran out.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return samples_.size() >= count; });
  }

  // Returns a copy, which stays valid while the capture thread goes on adding.
  std::vector<float> samples() {
    const std::lock_guard lock(mutex_);
    return samples_;
  }
  std::vector<std::int64_t> times() {
    const std::lock_guard lock(mutex_);
    return times_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> samples_;
  std::vector<std::int64_t> times_;
};

}  // namespace

TEST(SystemAudioCaptureTest, RecordsWhatPlaysOnTheDefaultOutput) {
  PrivatePulseServer server;
  ASSERT_TRUE(server.isRunning());
  auto opened = SystemAudioCapture::open();
  // open() gives either the capture or an error text, and the text is read only when this check
  // fails.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SystemAudioCapture>>(opened)) << std::get<std::string>(opened);
  auto& capture = *std::get<std::unique_ptr<SystemAudioCapture>>(opened);

  ChunkCollector collector;
  const std::int64_t startedAt = g_get_monotonic_time();
  capture.start([&](CapturedAudioChunk chunk) { collector.add(std::move(chunk)); },
                [](std::string message) { ADD_FAILURE() << message; });
  const TonePlayer tone(440, 20);
  ASSERT_TRUE(tone.isRunning());
  // Covers the 4800 samples passed over at the start of the tone and the 48000 measured after
  // them.
  ASSERT_TRUE(collector.waitForSound(48000 + 4800));
  capture.stop();

  // The first few milliseconds of the tone may ramp up in the server.
  EXPECT_NEAR(toneFrequency(collector.samples(), 4800, 48000), 440, 3);
  // ffmpeg's sine source plays at an eighth of full scale.
  EXPECT_GT(rootMeanSquare(collector.samples(), 4800, 48000), 0.05);

  const auto times = collector.times();
  ASSERT_GE(times.size(), 2u);
  for (std::size_t index = 1; index < times.size(); ++index) EXPECT_GT(times[index], times[index - 1]);
  // Times are in microseconds on the monotonic clock, so the first chunk may be dated up to one
  // second before the start.
  EXPECT_GE(times.front(), startedAt - 1'000'000);
  EXPECT_LE(times.back(), g_get_monotonic_time());
}

TEST(SystemAudioCaptureTest, WithoutASoundServerTheErrorSaysSo) {
  TemporaryDirectory nowhere;
  const char* previous = g_getenv("PULSE_SERVER");
  const std::string saved = previous ? previous : "";
  // The path lies in a fresh temporary folder where no server has made a socket, so connecting
  // must fail.
  g_setenv("PULSE_SERVER", ("unix:" + (nowhere / "native").string()).c_str(), TRUE);
  auto opened = SystemAudioCapture::open();
  // Restored before the assertions, because a failing ASSERT leaves the test at once and later
  // tests would inherit the dead address.
  if (previous) {
    g_setenv("PULSE_SERVER", saved.c_str(), TRUE);
  } else {
    g_unsetenv("PULSE_SERVER");
  }
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened), "No sound server is running, so the system sound cannot be recorded.");
}
