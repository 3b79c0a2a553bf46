/*
 * Checks the pictures a player hands out on request: their layout in memory, when the same picture
 * is withheld, and when there is none. Clips are generated into a temporary directory and played
 * with null outputs, and the asynchronous grab is turned into a plain return value.
 */
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "platform/MpvMediaPlayer.h"
#include "support/AwaitAnswer.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"

namespace {

class MpvMediaPlayerFrameTest : public testing::Test {
protected:
  std::optional<VideoFrame> grab() {
    return awaitAnswer<std::optional<VideoFrame>>([this](auto completion) { player.grabFrame(completion); });
  }

  TemporaryDirectory directory;
  MpvMediaPlayer player{{.videoOutput = "null", .audioOutput = "null"}};
};

TEST_F(MpvMediaPlayerFrameTest, CopiesAnOddSizedPictureRowByRowWithoutPadding) {
  // 321 × 4 bytes is no multiple of mpv's row alignment, so its rows are padded.
  startPlaying(player, makeColourClip(directory.path(), 2, 321, 181, "red"));

  const auto frame = grab();

  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 321);
  EXPECT_EQ(frame->height, 181);
  EXPECT_EQ(frame->stride, 321 * 4);
  // Rows follow each other without gaps: 321 × 4 = 1284 bytes a row, times 181 rows, is 232404
  // bytes.
  ASSERT_EQ(frame->pixels.size(), std::size_t{321} * 181 * 4);
  // Padding copied along would shift later rows and show up as stray colours.
  int notRed = 0;
  // Steps one pixel at a time, in blue, green, red order; the fourth byte is not looked at. The
  // limits tolerate small colour errors.
  for (std::size_t offset = 0; offset < frame->pixels.size(); offset += 4) {
    const std::uint8_t blue = frame->pixels[offset], green = frame->pixels[offset + 1], red = frame->pixels[offset + 2];
    if (!(red > 230 && green < 25 && blue < 25)) ++notRed;
  }
  EXPECT_EQ(notRed, 0);
}

TEST_F(MpvMediaPlayerFrameTest, HandsOutAPausedPictureOnceAndASeekedOneAgain) {
  startPlaying(player, makeVideoClip(directory.path(), 3, 320, 240));
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 0.2; }));
  pauseAndSettle(player);

  const auto first = grab();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 320);
  EXPECT_EQ(first->height, 240);
  EXPECT_FALSE(grab()) << "the same paused picture again";

  player.seek(1.6);
  // The player is paused, so the time cannot pass 1.4 by playing on; reaching it shows that the
  // seek has landed.
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 1.4; }));
  EXPECT_TRUE(grab()) << "a seek shows a picture not looked at before";
}

TEST_F(MpvMediaPlayerFrameTest, AnswersNothingWithoutAPicture) {
  EXPECT_FALSE(grab()) << "no item";

  startPlaying(player, makeAudioClip(directory.path(), 3), ClipPicture::none);
  // Running time shows that the clip is really playing, so an empty answer cannot come from an
  // item still loading.
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 0.1; }));
  EXPECT_FALSE(grab()) << "audio only";
}

}  // namespace
