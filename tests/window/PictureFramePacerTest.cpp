// The control bar's pacing of its changes by the picture's frames, on the
// manual clock.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sigc++/signal.h>

#include "support/ManualScheduler.h"
#include "window/controlbar/PictureFramePacer.h"

namespace {

using namespace std::chrono_literals;

class PictureFramePacerTest : public ::testing::Test {
protected:
  void change(std::string name) {
    // `name` is copied because a held change runs after this call has returned.
    pacer.apply([this, name] { applied.push_back(name); });
  }

  // Declared before the pacer, which is built on it and destroyed before it.
  ManualScheduler scheduler;
  sigc::signal<void()> frames;
  PictureFramePacer pacer{scheduler};
  std::vector<std::string> applied;
};

}  // namespace

TEST_F(PictureFramePacerTest, WithoutFramesAChangeAppliesAtOnce) {
  change("unfollowed");
  pacer.follow(frames);
  change("no frame yet");
  EXPECT_EQ(applied, (std::vector<std::string>{"unfollowed", "no frame yet"}));

  frames.emit();
  // One millisecond past the longest wait since the last frame, frames count as stopped, so the
  // change is not held.
  scheduler.advance(PictureFramePacer::longestWait + 1ms);
  change("frames stopped");
  EXPECT_EQ(applied.back(), "frames stopped") << "paused, or sound alone";
}

TEST_F(PictureFramePacerTest, WhileFramesComeAChangeWaitsForTheNextOne) {
  pacer.follow(frames);
  frames.emit();
  scheduler.advance(10ms);
  change("first");
  change("second");
  scheduler.advance(30ms);
  EXPECT_TRUE(applied.empty()) << "held between frames";
  frames.emit();
  EXPECT_EQ(applied, std::vector<std::string>{"second"}) << "the newest, with the frame";
  frames.emit();
  // A wait begun for the held change must not apply it again after the frame did.
  scheduler.advance(PictureFramePacer::longestWait);
  EXPECT_EQ(applied.size(), 1u) << "once";
}

TEST_F(PictureFramePacerTest, ALateFrameHoldsAChangeNoLongerThanTheLongestWait) {
  pacer.follow(frames);
  frames.emit();
  scheduler.advance(50ms);
  change("late");
  // The wait runs from the change, not from the frame 50 ms before it: still held 1 ms short of
  // the limit, applied on reaching it.
  scheduler.advance(PictureFramePacer::longestWait - 1ms);
  EXPECT_TRUE(applied.empty());
  scheduler.advance(1ms);
  EXPECT_EQ(applied, std::vector<std::string>{"late"});
  frames.emit();
  EXPECT_EQ(applied.size(), 1u) << "the next frame finds nothing held";
}
