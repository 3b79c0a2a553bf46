#include <cstdint>
#include <optional>

#include <gtest/gtest.h>
#include <mpv/client.h>

#include "platform/MpvMediaPlayer.h"
#include "support/AwaitAnswer.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryDirectory.h"

namespace {

using Status = MediaPlayer::TimeControlStatus;
using namespace std::chrono_literals;

// Only a safety net against a hang: every wait ends as soon as its condition holds.
constexpr auto timeout = 30s;

bool waitFor(const std::function<bool()>& condition) { return runMainLoopUntil(condition, timeout); }

Url fileUrl(const std::filesystem::path& path) { return *Url::fromFilePath(path.string()); }

class MpvMediaPlayerFrameTest : public testing::Test {
protected:
  // Plays `clip` until its first frame is on show (and mirrored: mpv may
  // tell the picture's size after it starts playing).
  void startPlaying(const std::filesystem::path& clip, bool hasPicture = true) {
    player.replaceCurrentItem(fileUrl(clip));
    player.play();
    ASSERT_TRUE(waitFor([this, hasPicture] {
      return player.timeControlStatus() == Status::playing && (!hasPicture || player.presentationSize().width > 0);
    }));
  }

  std::optional<VideoFrame> grab() {
    return awaitAnswer<std::optional<VideoFrame>>([this](auto completion) { player.grabFrame(completion); });
  }

  TemporaryDirectory directory;
  MpvMediaPlayer player{{.videoOutput = "null", .audioOutput = "null"}};
};

TEST_F(MpvMediaPlayerFrameTest, CopiesAnOddSizedPictureRowByRowWithoutPadding) {
  // 321 × 4 bytes is no multiple of mpv's row alignment, so its rows are padded.
  startPlaying(makeColourClip(directory.path(), 2, 321, 181, "red"));

  const auto frame = grab();

  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 321);
  EXPECT_EQ(frame->height, 181);
  EXPECT_EQ(frame->stride, 321 * 4);
  ASSERT_EQ(frame->pixels.size(), std::size_t{321} * 181 * 4);
  // Padding copied along would shift later rows and show up as stray colours.
  int notRed = 0;
  for (std::size_t offset = 0; offset < frame->pixels.size(); offset += 4) {
    const std::uint8_t blue = frame->pixels[offset], green = frame->pixels[offset + 1], red = frame->pixels[offset + 2];
    if (!(red > 230 && green < 25 && blue < 25)) ++notRed;
  }
  EXPECT_EQ(notRed, 0);
}

TEST_F(MpvMediaPlayerFrameTest, HandsOutAPausedPictureOnceAndASeekedOneAgain) {
  startPlaying(makeVideoClip(directory.path(), 3, 320, 240));
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 0.2; }));
  player.pause();
  // Once the mirrored position has caught up with mpv's, the paused position stays put.
  ASSERT_TRUE(waitFor([this] {
    double position = -1;
    mpv_get_property(player.handle(), "time-pos", MPV_FORMAT_DOUBLE, &position);
    return player.currentTime() == position;
  }));

  const auto first = grab();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 320);
  EXPECT_EQ(first->height, 240);
  EXPECT_FALSE(grab()) << "the same paused picture again";

  player.seek(1.6);
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 1.4; }));
  EXPECT_TRUE(grab()) << "a seek shows a picture not looked at before";
}

TEST_F(MpvMediaPlayerFrameTest, AnswersNothingWithoutAPicture) {
  EXPECT_FALSE(grab()) << "no item";

  startPlaying(makeAudioClip(directory.path(), 3), false);
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 0.1; }));
  EXPECT_FALSE(grab()) << "audio only";
}

}  // namespace
