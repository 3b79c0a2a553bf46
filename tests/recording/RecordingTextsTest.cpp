/*
 * Checks the text helpers for recordings: reading a typed duration into seconds, writing seconds
 * as a clock text, and making a timestamp for a file name. Most cases are tables of input and
 * expected result. Two tests change process-wide state, the numeric locale and the TZ variable,
 * and put it back at their end so that later tests are not affected.
 */
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "recording/RecordingTexts.h"
#include "support/TemporaryDirectory.h"

TEST(RecordingTextsTest, ParseRecordingDuration) {
  // A comma counts as a decimal sign, so "1,5 H" is 1.5 * 3600 = 5400 and "1,000m" is one minute,
  // not a thousand. The limits are probed from both sides: 0.02m (1.2 s) passes and 0.01m (0.6 s)
  // does not, 999h passes and 1000h does not.
  struct Case {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"30m", 1800},
      {"90 min", 5400},
      {"1.2hr", 4320},
      {"1,5 H", 5400},
      {"1.5h", 5400},
      {"90 m", 5400},
      {"2 hours", 7200},
      {"1 hour", 3600},
      {"3hrs", 10800},
      {"10 minutes", 600},
      {"1 minute", 60},
      {"5mins", 300},
      {"0.02m", 1.2},
      {"0.01m", std::nullopt},
      {"999h", 3'596'400},
      {"1000h", std::nullopt},
      {"45", std::nullopt},
      {"1h30m", std::nullopt},
      {"-5m", std::nullopt},
      {"+5m", 300},
      {"5\tm", std::nullopt},
      {"\t5m", std::nullopt},
      {"1e1m", 600},
      {"0x1p1m", 120},
      {"1.m", 60},
      {".5h", 1800},
      {"infh", std::nullopt},
      {"nanm", std::nullopt},
      {"0m", std::nullopt},
      {"1,000m", 60},
      {"5 M", 300},
      {"m", std::nullopt},
      {"5s", std::nullopt},
      {"5 sec", std::nullopt},
      {"five m", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseRecordingDuration(c.text), c.seconds) << '"' << c.text << '"';
  }
}

namespace {

// Selects a German numeric locale ("1,5"), compiling one into a private
// folder with localedef when the system has none installed.
bool useGermanNumbers(const TemporaryDirectory& folder) {
  // On success the locale stays selected for the whole process, so the caller has to set it back.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  const std::string target = (folder / "de_DE.UTF-8").string();
  const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.path().c_str(), 1);
  // LOCPATH is consulted while setlocale() runs, so it is needed only around this call.
  const bool selected = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  ::unsetenv("LOCPATH");
  return selected;
}

}  // namespace

TEST(RecordingTextsTest, ParseRecordingDurationIgnoresTheNumericLocale) {
  TemporaryDirectory folder;
  if (!useGermanNumbers(folder)) GTEST_SKIP() << "no German locale is installed, and none could be made";
  // Under a German locale, locale-aware parsing would stop at the point and read "1.5h" as 1
  // followed by ".5h".
  EXPECT_EQ(parseRecordingDuration("1.5h"), 5400);
  EXPECT_EQ(parseRecordingDuration("1,5h"), 5400);
  std::setlocale(LC_NUMERIC, "C");
}

TEST(RecordingTextsTest, FormatDuration) {
  // Fractions are cut, not rounded: 3599.99 stays "59:59". Hours appear from 3600 on, so 3725
  // gives 1 h, 2 min and 5 s as "1:02:05", and negative values read as zero.
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},       {0.99, "00:00"},        {59.9, "00:59"},         {61, "01:01"},
      {3599.99, "59:59"}, {3600, "1:00:00"},      {3725, "1:02:05"},       {36000, "10:00:00"},
      {3'596'400, "999:00:00"}, {-3, "00:00"},    {-0.5, "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(RecordingTextsTest, TimestampIsTheLocalDateForAFileName) {
  const char* previous = std::getenv("TZ");
  // Copied because setenv() may invalidate the pointer that getenv() returned.
  const std::string saved = previous ? previous : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(timestamp(std::time_t{1709647629}), "2024-03-05 14-07-09");
  // POSIX zone texts count westward, so "UTC-2" lies two hours ahead of UTC and 14-07-09 becomes
  // 16-07-09.
  setenv("TZ", "UTC-2", 1);
  tzset();
  EXPECT_EQ(timestamp(std::time_t{1709647629}), "2024-03-05 16-07-09");
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // The current time cannot be known in advance, so only its shape is checked.
  EXPECT_TRUE(std::regex_match(timestamp(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}")));
}
