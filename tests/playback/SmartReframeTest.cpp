/*
 * Covers the arithmetic that turns face boxes into a pan, then the tracker that applies it on a
 * timer. The tracker asks the face source for a look, waits for the answer and moves the pan one
 * step. A manual scheduler and a scripted source let the test decide when time passes and when an
 * answer comes.
 */
#include <gtest/gtest.h>

#include "playback/SmartReframe.h"
#include "playback/SmartReframeTracker.h"
#include "support/ManualScheduler.h"

TEST(SmartReframeTest, ThePanEasesTowardsTheLargestFace) {
  const FaceBox atQuarter{0.2, 0.4, 0.1, 0.1};  // centred at 0.25
  double pan = 0;
  // Each step keeps 65% of the old pan and adds 35% of the target. A centre at 0.25 gives the
  // target 0.5, so from 0 the pan goes to 0.175, then 0.65 * 0.175 + 0.175 = 0.28875.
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
  // The target is 1 - 2 * centre: a centre at 0.9 gives -0.8. A centre at -0.1 would give 1.2 and
  // is held at 1.
  for (const auto& c : cases) EXPECT_NEAR(SmartReframe::targetPan(c.faces), c.target, 1e-9) << c.label;

  // Without faces the target is 0, so the pan drifts back to the middle: 0.8 * 0.65 = 0.52.
  pan = 0.8;
  pan = SmartReframe::nextPan(pan, {});
  EXPECT_NEAR(pan, 0.52, 1e-9);
  pan = SmartReframe::nextPan(pan, {});
  EXPECT_NEAR(pan, 0.338, 1e-9);
}

namespace {

// Answers each look when the test says so.
struct ScriptedFaceSource final : FaceSource {
  void findFaces(Completion completion) override { pending.push_back(std::move(completion)); }
  // Needs a pending look. The completion leaves the list before it runs, so a new look asked for
  // from inside it cannot disturb the one being answered.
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
  // Two more ticks of 450 ms fall into this span, and neither may queue a second look.
  scheduler.advance(900ms);
  EXPECT_EQ(faces.pending.size(), 1u) << "ticks while a look is under way are skipped";
  // An empty list means a look that found no face, so the pan eases to the middle; nullopt below
  // leaves it alone.
  faces.answer(std::vector<FaceBox>{});
  EXPECT_NEAR(pan, 0.52, 1e-9);

  scheduler.advance(450ms);
  faces.answer(std::nullopt);  // no new frame
  EXPECT_NEAR(pan, 0.52, 1e-9);

  scheduler.advance(450ms);
  ASSERT_EQ(faces.pending.size(), 1u);
  // The look is still open at the stop. Were its answer applied, the pan would go on to 0.338.
  tracker.setRunning(false);
  faces.answer(std::vector<FaceBox>{});
  EXPECT_NEAR(pan, 0.52, 1e-9) << "an answer after the stop is dropped";
  scheduler.advance(5s);
  EXPECT_TRUE(faces.pending.empty());
}
