/*
 * Plays short generated clips through a real mpv player, has the software render context draw a
 * frame into plain memory and checks single pixels there. play() creates the context, starts the
 * clip and waits until an update is reported, and only then do the tests call render(). Canvas
 * supplies the buffer and its row length, while the fixture owns the player and the context.
 */
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/MpvSoftwareRenderContext.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"

namespace {

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

// Memory for mpv to draw into, aligned as it asks.
struct Canvas {
  Canvas(int width, int height)
      : width(width),
        height(height),
        stride(MpvSoftwareRenderContext::strideFor(width)),
        pixels(static_cast<std::uint8_t*>(std::aligned_alloc(MpvSoftwareRenderContext::alignment, stride * height))) {}

  // Blue, green, red, alpha of one pixel.
  const std::uint8_t* at(int x, int y) const { return pixels.get() + y * stride + x * 4; }

  int width;
  int height;
  // Must stay declared before pixels: members are initialised in declaration order, and the
  // allocation size is computed from stride.
  std::size_t stride;
  std::unique_ptr<std::uint8_t, FreeDeleter> pixels;
};

class MpvSoftwareRenderContextTest : public testing::Test {
protected:
  // The clip plays only once mpv can draw it, so the context comes first.
  void play(const std::filesystem::path& clip) {
    context = player.createSoftwareRenderContext([this] { frameQueued = frameQueued || context->takeUpdate(); });
    ASSERT_TRUE(context);
    startPlaying(player, clip);
    ASSERT_TRUE(waitFor([this] { return frameQueued; }));
  }

  TemporaryDirectory directory;
  MpvMediaPlayer player{{.videoOutput = "libmpv", .audioOutput = "null"}};
  bool frameQueued = false;
  // Declared after player, so it is destroyed first, while the player it came from still exists.
  std::unique_ptr<MpvSoftwareRenderContext> context;
};

TEST_F(MpvSoftwareRenderContextTest, DrawsThePictureIntoMemoryScaledToTheSizeAsked) {
  play(makeThreeColourClip(directory.path(), 3, 192, 108));
  // An odd width whose rows need padding, half the clip's size.
  Canvas canvas(97, 54);

  ASSERT_TRUE(context->render(canvas.width, canvas.height, canvas.stride, canvas.pixels.get()));

  struct Band {
    int x;
    std::uint8_t blue, green, red;
  };
  // Each third of the 97 columns is about 32 wide, so x 10, 48 and 86 fall well inside the red,
  // green and blue bands. The tolerance of 40 leaves room for video colour conversion and scaling.
  for (const Band& band : {Band{10, 0, 0, 255}, Band{48, 0, 255, 0}, Band{86, 255, 0, 0}}) {
    for (const int y : {2, 27, 51}) {
      const std::uint8_t* pixel = canvas.at(band.x, y);
      EXPECT_NEAR(pixel[0], band.blue, 40) << "x " << band.x << " y " << y;
      EXPECT_NEAR(pixel[1], band.green, 40) << "x " << band.x << " y " << y;
      EXPECT_NEAR(pixel[2], band.red, 40) << "x " << band.x << " y " << y;
      EXPECT_EQ(pixel[3], 255) << "the picture is opaque";
    }
  }
}

TEST_F(MpvSoftwareRenderContextTest, LeavesTheBarsBesideAFittedPictureTransparent) {
  play(makeColourClip(directory.path(), 3, 160, 90, "red"));
  // A square: the 16:9 picture fits across it with bars above and below.
  Canvas canvas(64, 64);

  ASSERT_TRUE(context->render(canvas.width, canvas.height, canvas.stride, canvas.pixels.get()));

  // The picture shrinks to 64 by 36, which leaves (64 - 36) / 2 = 14 rows above and below. Rows 1
  // and 62 lie in the bars, row 32 in the picture.
  EXPECT_EQ(canvas.at(32, 1)[3], 0) << "bar above";
  EXPECT_EQ(canvas.at(32, 62)[3], 0) << "bar below";
  const std::uint8_t* middle = canvas.at(32, 32);
  EXPECT_GT(middle[2], 200);
  EXPECT_EQ(middle[3], 255);
}

TEST_F(MpvSoftwareRenderContextTest, RefusesMemoryItCannotDrawInto) {
  play(makeColourClip(directory.path(), 3, 160, 90, "red"));
  Canvas canvas(64, 36);

  // A frame is already waiting, so each refusal comes from the single argument that was spoiled.
  EXPECT_FALSE(context->render(64, 36, canvas.stride - 4, canvas.pixels.get())) << "rows too short";
  EXPECT_FALSE(context->render(64, 36, canvas.stride, canvas.pixels.get() + 4)) << "misaligned";
  EXPECT_FALSE(context->render(0, 36, canvas.stride, canvas.pixels.get())) << "empty";
}

}  // namespace
