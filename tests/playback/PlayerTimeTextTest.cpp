/*
 * Checks how a number of seconds becomes the player's clock text, as a plain time and as a
 * remaining time behind a minus sign. The table rows feed one parameterised test, while the
 * remaining-time test calls its function directly. Fractions are cut off and minutes are not split
 * into hours, so 3725 reads 62:05. Negative, non-finite and 2^63-or-larger inputs all read 00:00.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "playback/PlayerTimeText.h"

namespace {

struct TimeCase {
  // GoogleTest makes this part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  double seconds;
  const char* text;
};

class PlayerTimeTextTest : public testing::TestWithParam<TimeCase> {};

}  // namespace

TEST_P(PlayerTimeTextTest, ReadsAsMinutesAndSeconds) {
  EXPECT_EQ(PlayerTimeText::time(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerTimeTextTest,
    testing::Values(TimeCase{"zero", 0, "00:00"}, TimeCase{"belowAMinute", 59.9, "00:59"},
                    TimeCase{"aMinute", 60, "01:00"}, TimeCase{"pastAnHour", 3725, "62:05"},
                    TimeCase{"hundredHours", 360000, "6000:00"}, TimeCase{"justBelowZero", -0.001, "00:00"},
                    TimeCase{"negative", -1, "00:00"},
                    TimeCase{"notANumber", std::numeric_limits<double>::quiet_NaN(), "00:00"},
                    TimeCase{"infinite", std::numeric_limits<double>::infinity(), "00:00"},
                    TimeCase{"twoToTheSixtyThree", 9223372036854775808.0, "00:00"},
                    TimeCase{"beyondSixtyFourBits", 9.3e18, "00:00"},
                    // The largest double below 2^63 (2^63 - 1024) still fits and keeps every digit.
                    TimeCase{"largestThatFits", std::nextafter(9223372036854775808.0, 0.0),
                             "153722867280912913:04"}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(PlayerRemainingTimeTest, IsTheTimeLeftAfterAMinusSignAndNeverNegative) {
  EXPECT_EQ(PlayerTimeText::remaining(0, 0), "\u221200:00");
  // 75 - 10.2 leaves 64.8 seconds, which is cut to 64 and reads 01:04.
  EXPECT_EQ(PlayerTimeText::remaining(10.2, 75), "\u221201:04");
  // A live stream runs past its unknown (0) length.
  EXPECT_EQ(PlayerTimeText::remaining(42, 0), "\u221200:00");
}
