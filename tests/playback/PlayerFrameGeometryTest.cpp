/*
 * Pins the geometry of a video frame with worked numbers: the crop inside the view, the player's
 * rectangle measured from the crop's own corner, and the pan a drag results in. The functions
 * under test are called with plain values and compared with tables, so no player or scheduler is
 * set up. Rectangles are compared edge by edge through expectRect.
 */
#include <gtest/gtest.h>

#include "playback/PlayerFrameGeometry.h"

namespace {

void expectRect(const PlayerRect& actual, const PlayerRect& expected, double tolerance = 0.01) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

}  // namespace

TEST(PortraitDisplayModeTest, RawValuesAreExact) {
  using namespace PortraitDisplayModes;
  EXPECT_EQ(rawValue(PortraitDisplayMode::rotate), "Portrait Rotate 90\u00B0");
  // The size counts bytes: 18 ASCII characters plus two for the degree sign in UTF-8.
  EXPECT_EQ(rawValue(PortraitDisplayMode::rotate).size(), 20u);
  for (const auto mode : allCases) EXPECT_EQ(fromRawValue(rawValue(mode)), mode);
  EXPECT_EQ(fromRawValue("Smart Reframe"), PortraitDisplayMode::smart);
  for (const char* text : {"smart reframe", "Smart Reframe ", "Portrait Rotate 90", ""}) {
    EXPECT_FALSE(fromRawValue(text)) << text;
  }
  EXPECT_EQ(allCases.front(), PortraitDisplayMode::normal);
  EXPECT_EQ(allCases.back(), PortraitDisplayMode::smart);
}

TEST(PlayerFrameGeometryTest, TheNumbersOfEachMode) {
  using Mode = PortraitDisplayMode;
  // In an 800 x 450 view the crop is 450 * 9 / 16 = 253.125 wide and starts at (800 - 253.125) / 2
  // = 273.4375. The filling player is 1.13 times that size, 286.03 x 508.5, and centred, which
  // gives -16.45 and -29.25. A 16:9 picture panned by hand is 508.5 * 16 / 9 = 904 wide, and a
  // full pan shifts it by 273.4375, from -325.44 to -52.
  struct Case {
    const char* label;
    PlayerFrameInput input;
    PlayerRect crop;
    PlayerRect player;
  } cases[] = {
      {"normal", {Mode::normal, 800, 450, 1920, 1080, 0}, {0, 0, 800, 450}, {0, 0, 800, 450}},
      {"fill", {Mode::fill, 800, 450, 1920, 1080, 0}, {273.4375, 0, 253.125, 450}, {-16.45, -29.25, 286.03, 508.5}},
      {"rotate", {Mode::rotate, 800, 450, 1920, 1080, 0}, {273.4375, 0, 253.125, 450},
       {126.5625 - 225, 225 - 126.5625, 450, 253.125}},
      {"manual, pan 0", {Mode::manual, 800, 450, 1920, 1080, 0}, {273.4375, 0, 253.125, 450},
       {-325.44, -29.25, 904, 508.5}},
      {"manual, pan +1", {Mode::manual, 800, 450, 1920, 1080, 1}, {273.4375, 0, 253.125, 450},
       {-52.0, -29.25, 904, 508.5}},
      {"manual, pan -1", {Mode::manual, 800, 450, 1920, 1080, -1}, {273.4375, 0, 253.125, 450},
       {-598.88, -29.25, 904, 508.5}},
      {"smart, portrait picture", {Mode::smart, 800, 450, 1080, 1920, 1}, {273.4375, 0, 253.125, 450},
       {-16.45, -29.25, 286.03, 508.5}},
      {"manual, 1000 x 2000", {Mode::manual, 800, 450, 1000, 2000, 0}, {273.4375, 0, 253.125, 450},
       {-16.45, -61.03, 286.03, 572.06}},
      {"manual, no picture", {Mode::manual, 800, 450, 0, 0, 1}, {273.4375, 0, 253.125, 450},
       {-16.45, -29.25, 286.03, 508.5}},
      {"narrow view", {Mode::fill, 200, 450, 1920, 1080, 0}, {-26.5625, 0, 253.125, 450},
       {-16.45, -29.25, 286.03, 508.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PlayerFrame frame = playerFrame(c.input);
    expectRect(frame.crop, c.crop, 1e-9);
    // The expected player numbers are rounded to two decimals, so they need the wider default
    // tolerance.
    expectRect(frame.player, c.player);
    EXPECT_EQ(frame.clipsToCrop, c.input.mode != Mode::normal);
    EXPECT_EQ(frame.aspectFill, c.input.mode != Mode::normal);
    EXPECT_EQ(frame.rotated, c.input.mode == Mode::rotate);
  }
}

TEST(PlayerFrameGeometryTest, ADragMovesThePanWithTheMouseWithinItsEnds) {
  // A full unit of pan takes 35% of the view's width, here 280 points. From -0.6, a drag of -500
  // would reach about -2.39 and is held at -1.
  EXPECT_DOUBLE_EQ(draggedPan(0, 100, 100 + 800 * 0.35, 800), 1);
  EXPECT_DOUBLE_EQ(draggedPan(0, 100, 100 + 800 * 0.35 / 2, 800), 0.5);
  EXPECT_DOUBLE_EQ(draggedPan(-0.6, 500, 0, 800), -1);
  EXPECT_DOUBLE_EQ(draggedPan(0.9, 0, 5000, 800), 1);
  EXPECT_DOUBLE_EQ(draggedPan(0, 0, 1, 0), 1) << "a zero-width view divides by 1";
}
