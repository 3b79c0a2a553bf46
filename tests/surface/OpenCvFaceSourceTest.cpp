#include "surface/OpenCvFaceSource.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/Scheduler.h"
#include "playback/SmartReframeTracker.h"
#include "support/AwaitAnswer.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"

namespace {

using Faces = std::optional<std::vector<FaceBox>>;

// A grey picture, one byte a pixel.
struct GreyPicture {
  int width;
  int height;
  std::vector<std::uint8_t> pixels;

  void fillEllipse(double centreX, double centreY, double radiusX, double radiusY, std::uint8_t value) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const double dx = (x - centreX) / radiusX, dy = (y - centreY) / radiusY;
        if (dx * dx + dy * dy <= 1) pixels[static_cast<std::size_t>(y) * width + x] = value;
      }
    }
  }

  // Three box blurs each way, close to a Gaussian: the cascade wants soft edges.
  void soften(int radius) {
    for (int pass = 0; pass < 6; ++pass) {
      const bool across = pass % 2 == 0;
      std::vector<std::uint8_t> out(pixels.size());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          int sum = 0;
          for (int step = -radius; step <= radius; ++step) {
            const int sx = across ? std::clamp(x + step, 0, width - 1) : x;
            const int sy = across ? y : std::clamp(y + step, 0, height - 1);
            sum += pixels[static_cast<std::size_t>(sy) * width + sx];
          }
          out[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(sum / (2 * radius + 1));
        }
      }
      pixels = std::move(out);
    }
  }
};

// A PGM picture of one schematic frontal face (light oval, dark eyes and brows,
// nose, mouth) centred at `centreX` (0 … 1 of the width) on a dark ground. The
// frontal cascade finds it as reliably as a photograph, and no photograph needs
// to be kept in the repository.
std::filesystem::path writeFacePicture(const std::filesystem::path& directory, int width, int height, double centreX) {
  GreyPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 60)};
  const double x = centreX * width, y = height / 2.0, size = height * 0.2;
  picture.fillEllipse(x, y, size, size * 1.3, 200);
  for (const double side : {-1.0, 1.0}) {
    picture.fillEllipse(x + side * size * 0.4, y - size * 0.3, size * 0.25, size * 0.1, 40);
    picture.fillEllipse(x + side * size * 0.4, y - size * 0.52, size * 0.25, size * 0.04, 70);
  }
  picture.fillEllipse(x, y + size * 0.15, size * 0.12, size * 0.06, 110);
  picture.fillEllipse(x, y + size * 0.55, size * 0.35, size * 0.08, 60);
  picture.soften(static_cast<int>(size / 20));
  const auto file = directory / "face.pgm";
  writeFile(file, "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
                      std::string(picture.pixels.begin(), picture.pixels.end()));
  return file;
}

class OpenCvFaceSourceTest : public testing::Test {
protected:
  Faces look(FaceSource& source) {
    return awaitAnswer<Faces>([&source](auto completion) { source.findFaces(completion); });
  }

  TemporaryDirectory directory;
  MpvMediaPlayer player{{.videoOutput = "null", .audioOutput = "null"}};
};

// The threads this process runs now.
std::size_t threadCount() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

TEST_F(OpenCvFaceSourceTest, ASourceStartsNoThreadBeforeItHasAPictureToSearch) {
  const std::size_t before = threadCount();
  auto source = std::make_unique<OpenCvFaceSource>(player);
  EXPECT_EQ(threadCount(), before) << "a session without Smart Reframe pays for no detector";
  source.reset();
}

TEST_F(OpenCvFaceSourceTest, FindsNoFacesInAFaceFreePictureAndLooksAtAPausedOneOnce) {
  OpenCvFaceSource source(player);
  // Wider than the search width, so the frame is scaled down first.
  startPlaying(player, makeColourClip(directory.path(), 3, 1280, 720, "gray"));
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 0.2; }));
  pauseAndSettle(player);

  const Faces first = look(source);
  ASSERT_TRUE(first) << "the paused picture had not been looked at";
  EXPECT_TRUE(first->empty());
  EXPECT_FALSE(look(source)) << "the same paused picture again";
}

TEST_F(OpenCvFaceSourceTest, FindsADrawnFaceWhereItIs) {
  OpenCvFaceSource source(player);
  // Wider than the search width, so the frame is scaled down first.
  startPlaying(player, makeStillClip(directory.path(), 3, writeFacePicture(directory.path(), 1280, 720, 0.7)));

  const Faces faces = look(source);

  ASSERT_TRUE(faces);
  ASSERT_EQ(faces->size(), 1u);
  const FaceBox& face = faces->front();
  EXPECT_NEAR(face.x + face.width / 2, 0.7, 0.03);
  EXPECT_NEAR(face.y + face.height / 2, 0.5, 0.05);
  // The oval is 0.4 of the height across, so the face is about a quarter of the width.
  EXPECT_GT(face.width, 0.15);
  EXPECT_LT(face.width, 0.4);
}

TEST_F(OpenCvFaceSourceTest, AnswersNothingForAudioOnly) {
  OpenCvFaceSource source(player);
  startPlaying(player, makeAudioClip(directory.path(), 3), ClipPicture::none);
  ASSERT_TRUE(waitFor([this] { return player.currentTime() > 0.1; }));

  EXPECT_FALSE(look(source));
}

TEST_F(OpenCvFaceSourceTest, AMissingCascadeFindsNoFacesRatherThanNoFrame) {
  OpenCvFaceSource source(player, directory / "no-such-cascade.xml");
  startPlaying(player, makeStillClip(directory.path(), 3, writeFacePicture(directory.path(), 640, 360, 0.5)));

  const Faces faces = look(source);
  ASSERT_TRUE(faces);
  EXPECT_TRUE(faces->empty());
}

TEST_F(OpenCvFaceSourceTest, ALookOfADestroyedSourceNeverAnswers) {
  startPlaying(player, makeColourClip(directory.path(), 3, 320, 240, "gray"));
  bool lateAnswer = false;
  auto doomed = std::make_unique<OpenCvFaceSource>(player);
  const double lookedAt = player.currentTime();
  doomed->findFaces([&](Faces) { lateAnswer = true; });
  doomed.reset();

  // mpv answers grabs in order, so once a later grab has answered, the
  // destroyed source's frame has come back too. A later position makes sure
  // the later look really grabs.
  ASSERT_TRUE(waitFor([&] { return player.currentTime() > lookedAt; }));
  OpenCvFaceSource source(player);
  ASSERT_TRUE(look(source));
  drainMainLoop();
  EXPECT_FALSE(lateAnswer);
}

TEST_F(OpenCvFaceSourceTest, TheTrackerEasesThePanBackToTheMiddleWithoutFaces) {
  OpenCvFaceSource source(player);
  double pan = 0.8;
  SmartReframeTracker tracker(source, [&] { return pan; }, [&](double next) { pan = next; }, Scheduler::main());
  startPlaying(player, makeColourClip(directory.path(), 20, 320, 240, "gray"));

  tracker.setRunning(true);

  EXPECT_TRUE(waitFor([&] { return pan < 0.6; }));
  EXPECT_GE(pan, 0);
}

TEST_F(OpenCvFaceSourceTest, TheTrackerPansTowardsAFaceRightOfTheMiddle) {
  OpenCvFaceSource source(player);
  double pan = 0;
  SmartReframeTracker tracker(source, [&] { return pan; }, [&](double next) { pan = next; }, Scheduler::main());
  // A face centred at 0.7 of the width asks for a pan of (0.5 − 0.7) × 2 = −0.4.
  startPlaying(player, makeStillClip(directory.path(), 20, writeFacePicture(directory.path(), 640, 360, 0.7)));

  tracker.setRunning(true);

  EXPECT_TRUE(waitFor([&] { return pan < -0.2; }));
  EXPECT_GT(pan, -0.45);
}

}  // namespace
