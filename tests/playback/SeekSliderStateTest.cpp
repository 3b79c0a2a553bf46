/*
 * Exercises the state of a seek bar through whole drags. beginDrag pins the shown value to the
 * knob, moveKnob replaces it, and endDrag gives the last value back once as the seek target.
 * Outside a drag displayedValue passes the model's value through. The static upperBound is checked
 * apart, since it needs no drag.
 */
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "playback/SeekSliderState.h"

TEST(SeekSliderStateTest, FollowsTheModelUntilADragStarts) {
  SeekSliderState slider;
  EXPECT_FALSE(slider.seeking);
  EXPECT_EQ(slider.displayedValue(12.5), 12.5);
  EXPECT_EQ(slider.endDrag(), std::nullopt) << "a release without a press seeks nowhere";
}

TEST(SeekSliderStateTest, APressWithoutMovementSeeksToWhereTheKnobStands) {
  SeekSliderState slider;
  // No moveKnob follows, so the seek target can only come from the value given here; the model's
  // 43 must not leak in.
  slider.beginDrag(42.25);
  EXPECT_EQ(slider.displayedValue(43), 42.25);
  EXPECT_EQ(slider.endDrag(), 42.25) << "never 0, the value of a bar that was never dragged";
}

TEST(SeekSliderStateTest, APressAfterAnEarlierDragForgetsTheStaleValue) {
  SeekSliderState slider;
  slider.beginDrag(5);
  slider.moveKnob(80);
  ASSERT_EQ(slider.endDrag(), 80);
  slider.beginDrag(81.5);
  EXPECT_EQ(slider.endDrag(), 81.5);
}

TEST(SeekSliderStateTest, ADragSeeksOnceAtItsEndToTheLastDraggedValue) {
  SeekSliderState slider;
  slider.beginDrag(10);
  for (const double value : {11.0, 30.0, 24.5}) {
    slider.moveKnob(value);
    EXPECT_TRUE(slider.seeking);
    // The model's ticks go on during the drag and move the knob no more.
    EXPECT_EQ(slider.displayedValue(10.25), value);
  }
  EXPECT_EQ(slider.endDrag(), 24.5);
  EXPECT_EQ(slider.endDrag(), std::nullopt) << "one seek per drag";
  EXPECT_EQ(slider.displayedValue(24.5), 24.5);
  EXPECT_EQ(slider.displayedValue(25), 25) << "back to following the model";
}

TEST(SeekSliderStateTest, TheRangeNeverCollapses) {
  EXPECT_EQ(SeekSliderState::upperBound(0), 1);
  EXPECT_EQ(SeekSliderState::upperBound(0.4), 1);
  EXPECT_EQ(SeekSliderState::upperBound(95.5), 95.5);
  // NaN fails each comparison and infinity passes a plain lower limit of 1, so both need a check
  // beyond a simple maximum.
  EXPECT_EQ(SeekSliderState::upperBound(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(SeekSliderState::upperBound(std::numeric_limits<double>::infinity()), 1);
}
