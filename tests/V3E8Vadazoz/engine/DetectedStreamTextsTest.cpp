/*
 * Pins the wording of the texts shown for a detected stream: how long a download took, which
 * details are known, and when the stream was found. The duration and the details come from free
 * functions that depend on their argument alone. The date comes from an object built under a fixed
 * locale, so its test doesn't follow the machine's language.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <regex>

#include "V3E8Vadazoz/engine/DetectedStreamTexts.h"
#include "support/ScopedDefaultLocale.h"

namespace {

TEST(DetectedStreamTextsTest, DownloadDurationsRoundHalfAwayAndNeverSayHours) {
  // Rounding comes before the split into minutes: 59.5 becomes 60 and reads "1 min", not "60 sec".
  // The minimum is one second, a zero seconds part is left out, and 3725 stays 62 minutes and 5
  // seconds because minutes never carry into hours.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "Downloaded in 1 sec"},         {0.4, "Downloaded in 1 sec"},    {1.49, "Downloaded in 1 sec"},
      {29.5, "Downloaded in 30 sec"},     {59.49, "Downloaded in 59 sec"}, {59.5, "Downloaded in 1 min"},
      {60, "Downloaded in 1 min"},        {61, "Downloaded in 1 min 1 sec"}, {119.6, "Downloaded in 2 min"},
      {3725, "Downloaded in 62 min 5 sec"}, {7200, "Downloaded in 120 min"},
  };
  for (const auto& item : cases) EXPECT_EQ(formattedDownloadDuration(item.seconds), item.text) << item.seconds;
  EXPECT_EQ(formattedDownloadDuration(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(formattedDownloadDuration(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(formattedDownloadDuration(-1), std::nullopt);
}

TEST(DetectedStreamTextsTest, DetailsJoinThosePresentInTheirOrder) {
  DetectedStream stream{.id = Uuid::random(), .url = *Url::parse("https://cdn.example/live.m3u8"), .detectedAt = {}};
  EXPECT_EQ(detectedStreamDetails(stream), "");
  stream.bandwidth = 1280000;
  EXPECT_EQ(detectedStreamDetails(stream), "1280000 bps");
  stream.resolution = "1920x1080";
  stream.codecs = "avc1.64001f,mp4a.40.2";
  EXPECT_EQ(detectedStreamDetails(stream), "1920x1080 \u00B7 1280000 bps \u00B7 avc1.64001f,mp4a.40.2");
}

TEST(DetectedStreamTextsTest, DetectionTimeIsAMediumDateWithAShortTime) {
  // Declared before the formatter, so the locale is already set when the formatter is built and
  // outlives it.
  const ScopedDefaultLocale locale("en_US");
  DetectionDateText dates;
  // Noon of 2 January in UTC is the same day in every time zone but the
  // farthest ones.
  const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(1798891200));
  const std::string text = dates.text(noon);
  // ICU puts a narrow no-break space before the day period.
  EXPECT_TRUE(std::regex_match(text, std::regex("Jan [123], 2027, [0-9]{1,2}:[0-9]{2}\u202F[AP]M"))) << text;
  // The base time lies exactly on a minute, so one second more stays within the same minute and
  // sixty seconds more can't.
  EXPECT_EQ(dates.text(noon + std::chrono::seconds(1)), text);
  EXPECT_NE(dates.text(noon + std::chrono::minutes(1)), text);
}

}  // namespace
