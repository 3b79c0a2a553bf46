/*
 * Checks the file name proposed for an export, the extension added to a chosen path, and when
 * replacing a file needs a question first. The name depends on ICU's default locale and time zone,
 * which are process-wide, so each case sets them through a scoped object that puts the earlier
 * ones back. The path tests are pure value checks and touch no file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "window/localm3u/M3UExportDestination.h"

namespace {

// The user's locale and time zone, as ICU sees them, for one test.
class ScopedUserSettings {
public:
  // Both defaults are copied before the body changes them. createDefault returns a copy that the
  // caller owns, hence the unique_ptr.
  ScopedUserSettings(const char* locale, const char* timeZone)
      : previousLocale_(icu::Locale::getDefault()), previousTimeZone_(icu::TimeZone::createDefault()) {
    setLocale(icu::Locale(locale));
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  }
  ~ScopedUserSettings() {
    setLocale(previousLocale_);
    // adoptDefault takes ownership, so the pointer is released; otherwise the zone would be
    // deleted twice.
    icu::TimeZone::adoptDefault(previousTimeZone_.release());
  }

private:
  static void setLocale(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  icu::Locale previousLocale_;
  std::unique_ptr<icu::TimeZone> previousTimeZone_;
};

// Widens a time in whole seconds to the clock's finer precision, an implicit conversion that loses
// nothing.
std::chrono::system_clock::time_point at(std::chrono::sys_seconds time) { return time; }

using namespace std::chrono;
using namespace std::chrono_literals;

}  // namespace

TEST(M3UExportDestinationTest, TheProposedNameCarriesTheUsersDate) {
  // 21:30 UTC is chosen to fall on different days: it is 13:30 on the 17th in Los Angeles but
  // 06:30 on the 18th in Tokyo. The Thai locale counts years by the Buddhist calendar, 543 ahead,
  // so 2026 becomes 2569.
  const auto evening = at(sys_days{2026y / December / 17} + 21h + 30min);
  const struct {
    const char* locale;
    const char* timeZone;
    const char* name;
  } cases[] = {
      {"en_US", "UTC", "Velmora 2026-12-17.m3u"},
      {"de_DE", "America/Los_Angeles", "Velmora 2026-12-17.m3u"},
      {"en_US", "Asia/Tokyo", "Velmora 2026-12-18.m3u"},
      {"th_TH", "UTC", "Velmora 2569-12-17.m3u"},
  };
  for (const auto& c : cases) {
    ScopedUserSettings settings(c.locale, c.timeZone);
    EXPECT_EQ(defaultExportM3UFilename(evening), c.name) << c.locale << ", " << c.timeZone;
  }
}

TEST(M3UExportDestinationTest, ANameWithoutAnExtensionGetsM3U) {
  // A trailing dot is completed, not doubled. A leading dot marks a hidden file and no extension,
  // so ".m3u" becomes ".m3u.m3u", and a dot in a folder's name does not count.
  const struct {
    const char* chosen;
    const char* file;
    AddedExtension added;
  } cases[] = {
      {"/home/u/Evening", "/home/u/Evening.m3u", AddedExtension::yes},
      {"/home/u/Evening.", "/home/u/Evening.m3u", AddedExtension::yes},
      {"/home/u/Velmora 2026-12-17.m3u", "/home/u/Velmora 2026-12-17.m3u", AddedExtension::no},
      {"/home/u/list.M3U8", "/home/u/list.M3U8", AddedExtension::no},
      {"/home/u/list.txt", "/home/u/list.txt", AddedExtension::no},
      {"/home/u/.m3u", "/home/u/.m3u.m3u", AddedExtension::yes},
      {"/home/u.d/Evening", "/home/u.d/Evening.m3u", AddedExtension::yes},
  };
  for (const auto& c : cases) {
    const auto destination = M3UExportDestination::forChosenFile(c.chosen);
    EXPECT_EQ(destination.file, c.file) << c.chosen;
    EXPECT_EQ(destination.addedExtension, c.added) << c.chosen;
  }
}

TEST(M3UExportDestinationTest, OnlyAFileTheUserDidNotNameIsConfirmedBeforeReplacing) {
  // The first path already has its extension and is written even over a present file. The second
  // becomes list.m3u, a path other than the chosen one, so a file already there needs a
  // confirmation.
  const auto typed = M3UExportDestination::forChosenFile("/home/u/list.m3u");
  const auto completed = M3UExportDestination::forChosenFile("/home/u/list");
  EXPECT_EQ(typed.nextStep(ExistingFile::present), M3UExportStep::write);
  EXPECT_EQ(typed.nextStep(ExistingFile::absent), M3UExportStep::write);
  EXPECT_EQ(completed.nextStep(ExistingFile::present), M3UExportStep::confirmReplacing);
  EXPECT_EQ(completed.nextStep(ExistingFile::absent), M3UExportStep::write);
}
