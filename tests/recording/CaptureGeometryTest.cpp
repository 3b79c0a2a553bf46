/*
 * Checks the pure calculations that come before a recording: output size, bit rate, the display
 * that holds the window, and the clipped area to capture. Each test walks a table of labelled
 * cases, and the label is traced so that a failure names its row. The last test ties the error
 * values to the sentences shown for them.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "recording/CaptureGeometry.h"
#include "recording/RecorderError.h"

namespace {

// EXPECT_DOUBLE_EQ allows a few units in the last place, so clipping arithmetic need not be
// bit-exact.
void expectRect(const PlayerRect& actual, const PlayerRect& expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.width, expected.width);
  EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

}  // namespace

// GoogleTest finds PrintTo through the namespace of PixelSize, so it has to stay outside the
// unnamed namespace above; inside it, a failure would not print the size this way.
void PrintTo(const PixelSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }

TEST(CaptureGeometryTest, OutputDimensionsForEachQuality) {
  using Quality = PlayerRecordingQuality;
  // Normal quality multiplies points by scale, rounds, drops to an even number and never goes
  // below 2: 641.3 * 2 = 1282.6 rounds to 1283 and becomes 1282. HD ignores the scale and fits the
  // shape into 1920 x 1080, or 1080 x 1920 when it is taller than wide: 400 x 300 grows by
  // min(4.8, 3.6) = 3.6 to 1440 x 1080.
  struct Case {
    const char* label;
    Quality quality;
    double width;
    double height;
    double scale;
    PixelSize expected;
  } cases[] = {
      {"normal at scale 2", Quality::normal, 640, 360, 2, {1280, 720}},
      {"normal, fractional points", Quality::normal, 641.3, 360.4, 2, {1282, 720}},
      {"normal, odd pixels drop one", Quality::normal, 9, 9, 1, {8, 8}},
      {"normal, 1283 becomes 1282", Quality::normal, 1283, 721, 1, {1282, 720}},
      {"normal, half rounds away from zero", Quality::normal, 100.25, 50.75, 2, {200, 102}},
      {"normal, below 2 becomes 2", Quality::normal, 0.4, 1, 1, {2, 2}},
      {"hd, landscape fills the box", Quality::hd, 800, 450, 1, {1920, 1080}},
      {"hd, 4:3 touches the height", Quality::hd, 400, 300, 2, {1440, 1080}},
      {"hd, portrait box", Quality::hd, 360, 640, 1, {1080, 1920}},
      {"hd, square takes the landscape box", Quality::hd, 500, 500, 1, {1080, 1080}},
      {"hd, large area scaled down", Quality::hd, 2560, 1440, 2, {1920, 1080}},
      {"hd, narrow portrait", Quality::hd, 202.5, 360, 1, {1080, 1920}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(outputDimensions(c.width, c.height, c.scale, c.quality), c.expected);
  }
}

TEST(CaptureGeometryTest, BitRateHasAFloor) {
  // Six bits per pixel: 1920 * 1080 * 6 = 12,441,600. For 640 x 360 that would be 1,382,400, so
  // the floor of 4,000,000 applies.
  EXPECT_EQ(videoBitRate({1920, 1080}), 12'441'600);
  EXPECT_EQ(videoBitRate({1280, 720}), 5'529'600);
  EXPECT_EQ(videoBitRate({640, 360}), 4'000'000);
}

TEST(CaptureGeometryTest, TheDisplayWithTheStrictlyLargestOverlapWins) {
  const PlayerRect left{0, 0, 1000, 800};
  const PlayerRect right{1000, 0, 1000, 800};
  const PlayerRect far{5000, 0, 1000, 800};
  // The expected value is an index into the row's own list of displays. A window at x = 900 and
  // 400 wide has 100 points on the left display and 300 on the right, so the right one wins. At x
  // = 800 both get 200, and the one listed first is kept, whichever side it is on. An overlap of
  // zero area never counts, so touching edges give no display.
  struct Case {
    const char* label;
    PlayerRect window;
    std::vector<PlayerRect> displays;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"no displays", {0, 0, 100, 100}, {}, std::nullopt},
      {"one display", {10, 10, 100, 100}, {left}, 0},
      {"mostly on the second", {900, 0, 400, 300}, {left, right}, 1},
      {"mostly on the first", {700, 0, 400, 300}, {left, right}, 0},
      {"equal parts keep the first", {800, 0, 400, 300}, {left, right}, 0},
      {"equal parts keep the first, listed the other way", {800, 0, 400, 300}, {right, left}, 0},
      {"a display that does not intersect is passed over", {900, 0, 400, 300}, {far, right, left}, 1},
      {"on no display", {3000, 0, 100, 100}, {left, right}, std::nullopt},
      {"first display does not intersect, the only other does", {10, 10, 100, 100}, {far, left}, 1},
      {"touching edges only", {2000, 0, 100, 100}, {left, right}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(chooseDisplay(c.window, c.displays), c.expected);
  }
}

TEST(CaptureGeometryTest, TheEightPointTestAppliesAfterClipping) {
  // The player is clipped to this window first and then to the display, if one is given. What
  // remains must be more than 8 points in both directions: a player at x = 692 keeps 700 - 692 = 8
  // points and is refused.
  const PlayerRect window{0, 0, 700, 430};
  struct Case {
    const char* label;
    PlayerRect player;
    std::optional<PlayerRect> display;
    std::optional<PlayerRect> expected;
  } cases[] = {
      {"inside the window", {10, 20, 640, 360}, std::nullopt, PlayerRect{10, 20, 640, 360}},
      {"beyond the window's right and bottom", {100, 100, 900, 900}, std::nullopt, PlayerRect{100, 100, 600, 330}},
      {"above and left of the window", {-50, -40, 100, 100}, std::nullopt, PlayerRect{0, 0, 50, 60}},
      {"8.5 points pass", {0, 0, 8.5, 8.5}, std::nullopt, PlayerRect{0, 0, 8.5, 8.5}},
      {"8 points fail", {0, 0, 8, 200}, std::nullopt, std::nullopt},
      {"8 points high fail", {0, 0, 200, 8}, std::nullopt, std::nullopt},
      {"9 by 9 pass", {0, 0, 9, 9}, std::nullopt, PlayerRect{0, 0, 9, 9}},
      {"8 points left after clipping to the window", {692, 0, 100, 100}, std::nullopt, std::nullopt},
      {"outside the window", {800, 0, 100, 100}, std::nullopt, std::nullopt},
      {"clipped to the display", {0, 0, 700, 430}, PlayerRect{-100, -100, 500, 400}, PlayerRect{0, 0, 400, 300}},
      {"off the display", {0, 0, 100, 100}, PlayerRect{200, 0, 500, 400}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto area = captureArea(c.player, window, c.display);
    // Stops the test on a mismatch, so the expected rectangle below is read only when both sides
    // have one.
    ASSERT_EQ(area.has_value(), c.expected.has_value());
    if (area) expectRect(*area, *c.expected);
  }
}

TEST(RecorderErrorTest, EachCaseHasItsText) {
  struct Case {
    RecorderError error;
    const char* text;
  } cases[] = {
      {RecorderError::playerWindowNotFound, "The Velmora window could not be captured."},
      {RecorderError::playerDisplayNotFound, "The display containing Velmora could not be captured."},
      {RecorderError::invalidCaptureArea, "The video capture area is invalid."},
      {RecorderError::writerConfigurationFailed, "The MP4 recording writer could not be configured."},
      {RecorderError::noFramesCaptured, "No video frames were captured."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recorderErrorText(c.error), c.text);
    // The failure built from a bare error value must carry the same sentence as the lookup.
    EXPECT_EQ(RecorderFailure::of(c.error).message, c.text);
  }
}
