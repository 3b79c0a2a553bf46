#include <gtest/gtest.h>

#include "playback/PlayerFrameGeometry.h"
#include "playback/SmartReframe.h"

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
    expectRect(frame.player, c.player);
    EXPECT_EQ(frame.clipsToCrop, c.input.mode != Mode::normal);
    EXPECT_EQ(frame.aspectFill, c.input.mode != Mode::normal);
    EXPECT_EQ(frame.rotated, c.input.mode == Mode::rotate);
  }
}

TEST(PlayerFrameGeometryTest, ADragMovesThePanWithTheMouseWithinItsEnds) {
  EXPECT_DOUBLE_EQ(draggedPan(0, 100, 100 + 800 * 0.35, 800), 1);
  EXPECT_DOUBLE_EQ(draggedPan(0, 100, 100 + 800 * 0.35 / 2, 800), 0.5);
  EXPECT_DOUBLE_EQ(draggedPan(-0.6, 500, 0, 800), -1);
  EXPECT_DOUBLE_EQ(draggedPan(0.9, 0, 5000, 800), 1);
  EXPECT_DOUBLE_EQ(draggedPan(0, 0, 1, 0), 1) << "a zero-width view divides by 1";
}

TEST(SmartReframeTest, ThePanEasesTowardsTheLargestFace) {
  const FaceBox atQuarter{0.2, 0.4, 0.1, 0.1};  // centred at 0.25
  double pan = 0;
  const double expected[] = {0.175, 0.28875, 0.3626875};
  for (double value : expected) {
    pan = SmartReframe::nextPan(pan, {atQuarter});
    EXPECT_NEAR(pan, value, 1e-9);
  }

  struct Case {
    const char* label;
    std::vector<FaceBox> faces;
    double target;
  } cases[] = {
      {"no faces", {}, 0},
      {"a large face at the right edge beats a small one in the middle",
       {{0.45, 0.4, 0.1, 0.1}, {0.8, 0.3, 0.2, 0.3}},
       -0.8},
      {"equal areas: the first reported", {{0.0, 0, 0.2, 0.2}, {0.8, 0, 0.2, 0.2}}, 0.8},
      {"centred at 0.1", {{0.05, 0, 0.1, 0.1}}, 0.8},
      {"partly outside the picture", {{-0.15, 0, 0.1, 0.1}}, 1.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(SmartReframe::targetPan(c.faces), c.target, 1e-9) << c.label;

  pan = 0.8;
  pan = SmartReframe::nextPan(pan, {});
  EXPECT_NEAR(pan, 0.52, 1e-9);
  pan = SmartReframe::nextPan(pan, {});
  EXPECT_NEAR(pan, 0.338, 1e-9);
}

#include "support/ManualScheduler.h"
#include "playback/SmartReframeTracker.h"

namespace {

// Answers each look when the test says so.
struct ScriptedFaceSource final : FaceSource {
  void findFaces(Completion completion) override { pending.push_back(std::move(completion)); }
  void answer(std::optional<std::vector<FaceBox>> faces) {
    auto completion = std::move(pending.front());
    pending.erase(pending.begin());
    completion(std::move(faces));
  }
  std::vector<Completion> pending;
};

}  // namespace

TEST(SmartReframeTrackerTest, OneLookAtATimeEveryTickAndNothingAfterAStop) {
  using namespace std::chrono_literals;
  ManualScheduler scheduler;
  ScriptedFaceSource faces;
  double pan = 0.8;
  SmartReframeTracker tracker(faces, [&] { return pan; }, [&](double value) { pan = value; }, scheduler);

  tracker.setRunning(true);
  scheduler.advance(449ms);
  EXPECT_TRUE(faces.pending.empty()) << "no look before the first 0.45 s";
  scheduler.advance(1ms);
  ASSERT_EQ(faces.pending.size(), 1u);
  scheduler.advance(900ms);
  EXPECT_EQ(faces.pending.size(), 1u) << "ticks while a look is under way are skipped";
  faces.answer(std::vector<FaceBox>{});
  EXPECT_NEAR(pan, 0.52, 1e-9);

  scheduler.advance(450ms);
  faces.answer(std::nullopt);  // no new frame
  EXPECT_NEAR(pan, 0.52, 1e-9);

  scheduler.advance(450ms);
  ASSERT_EQ(faces.pending.size(), 1u);
  tracker.setRunning(false);
  faces.answer(std::vector<FaceBox>{});
  EXPECT_NEAR(pan, 0.52, 1e-9) << "an answer after the stop is dropped";
  scheduler.advance(5s);
  EXPECT_TRUE(faces.pending.empty());
}
