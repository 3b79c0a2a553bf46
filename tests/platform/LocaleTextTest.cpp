/*
 * Checks locale-aware search and ordering of UTF-8 text against tables of expected results.
 * Search, comparison and a default-made comparator all take their language from ICU's process-wide
 * default locale, so a test installs the locale it needs through a scoped object before calling
 * them. A comparator can also be given a locale name, and it keeps its language after the default
 * changes. The last test shares one const comparator among threads and gathers their mismatches
 * for the main thread to check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <unicode/locid.h>

#include "platform/LocaleText.h"

namespace {

// Sets ICU's default locale for one test and puts the previous one back.
class ScopedDefaultLocale {
public:
  // The member initialiser runs before the body, so the old default is saved before set replaces
  // it. Nested scopes therefore unwind in the right order.
  explicit ScopedDefaultLocale(const char* name) : previous_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
  ~ScopedDefaultLocale() { set(previous_); }

private:
  // ICU calls return at once when the status passed in already holds a failure, so it has to start
  // as U_ZERO_ERROR.
  static void set(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  icu::Locale previous_;
};

// Reduces a comparison result to -1, 0 or 1, so the tables state an order without depending on its
// size: 7 gives 1 - 0 = 1 and -7 gives 0 - 1 = -1.
int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

TEST(LocaleTextTest, ContainsIgnoresCaseWithFullFolding) {
  ScopedDefaultLocale english("en_US");
  const struct {
    const char* haystack;
    const char* needle;
    bool found;
  } cases[] = {
      {"Straße", "STRASSE", true},
      {"STRASSE", "straße", true},
      {"Die Straße entlang", "sse ent", true},
      {"Channel ONE", "channel one", true},
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
      {"Ǆemal", "ǆem", true},
      {"News", "new york", false},
      {"", "a", false},
      {"anything", "", true},
      {"", "", true},
      // Accents count, composed or not, and never end a match mid-character.
      {"café", "cafe", false},
      {"cafe\xCC\x81", "café", true},
      {"CAFÉ", "cafe\xCC\x81", true},
      {"cafe\xCC\x81 bar", "cafe", false},
      {"cafe cafe\xCC\x81", "cafe", true},
      // Outside Turkish, "İ" folds to "i" plus a combining dot.
      {"İstanbul", "istanbul", false},
      {"İstanbul", "i\xCC\x87stanbul", true},
      {"ISTANBUL", "istanbul", true},
      // Malformed bytes never crash and never match real text.
      {"abc\xFF", "abc", true},
      {"\xFF\xFE", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(localizedCaseInsensitiveContains(c.haystack, c.needle), c.found)
        << '"' << c.haystack << "\" / \"" << c.needle << '"';
}

// Turkish folds "I" to "ı" and "İ" to "i". "ISPARTA" thus becomes "ısparta", which does not
// contain "isparta", and "DIYARBAKIR" gets a dotless second letter where "Diyarbakır" has a dotted
// one.
TEST(LocaleTextTest, TurkishFoldingPairsDottedAndDotlessI) {
  ScopedDefaultLocale turkish("tr_TR");
  const struct {
    const char* haystack;
    const char* needle;
    bool found;
  } cases[] = {
      {"İstanbul", "istanbul", true},
      {"istanbul", "İSTANBUL", true},
      {"ISPARTA", "ısparta", true},
      {"ISPARTA", "isparta", false},
      {"Diyarbakır", "DIYARBAKIR", false},
      {"Diyarbakır", "DİYARBAKIR", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(localizedCaseInsensitiveContains(c.haystack, c.needle), c.found)
        << '"' << c.haystack << "\" / \"" << c.needle << '"';
}

TEST(LocaleTextTest, CompareIgnoresCaseButNotAccents) {
  // en_US_POSIX is what ICU picks under LANG=C; it must still ignore case.
  for (const char* locale : {"en_US", "en_US_POSIX", "de_DE", "fr"}) {
    SCOPED_TRACE(locale);
    ScopedDefaultLocale scoped(locale);
    const struct {
      const char* a;
      const char* b;
      int order;
    } cases[] = {
        {"a", "A", 0},        {"Channel", "CHANNEL", 0}, {"b", "A", 1},      {"a", "B", -1},
        {"e", "é", -1},       {"é", "e", 1},            {"É", "é", 0},      {"resume", "résumé", -1},
        {"", "", 0},          {"", "a", -1},            {"apple", "Banana", -1},
    };
    for (const auto& c : cases)
      EXPECT_EQ(sign(localizedCaseInsensitiveCompare(c.a, c.b)), c.order) << c.a << " / " << c.b;
  }
}

TEST(LocaleTextTest, CompareFollowsTheDefaultLocaleAsItChanges) {
  // Swedish sorts "ö" after "z"; German sorts it with "o".
  {
    ScopedDefaultLocale german("de_DE");
    EXPECT_LT(localizedCaseInsensitiveCompare("Öl", "Zoo"), 0);
  }
  {
    ScopedDefaultLocale swedish("sv_SE");
    EXPECT_GT(localizedCaseInsensitiveCompare("Öl", "Zoo"), 0);
  }
}

TEST(LocaleTextTest, ComparatorSortsMenusIgnoringCase) {
  std::vector<std::string> items = {"b", "A", "a", "C"};
  // "A" and "a" compare equal, so their order in the result is fixed only because stable_sort
  // keeps the input order.
  std::stable_sort(items.begin(), items.end(), LocalizedComparator("en_US"));
  EXPECT_EQ(items, (std::vector<std::string>{"A", "a", "b", "C"}));

  // Swedish places "å" and then "ö" after "z", so these are no variants of "a" and "o" and end up
  // behind "Zoo".
  std::vector<std::string> swedish = {"Zoo", "öl", "Oslo", "Åre", "apple"};
  std::sort(swedish.begin(), swedish.end(), LocalizedComparator("sv_SE"));
  EXPECT_EQ(swedish, (std::vector<std::string>{"apple", "Oslo", "Zoo", "Åre", "öl"}));
}

TEST(LocaleTextTest, ComparatorTakesTheDefaultLocaleWhenMade) {
  std::vector<std::string> items = {"Zoo", "Öl"};
  // The scoped locale ends with the lambda, so Swedish is no longer the default when this
  // comparator is used. It must have kept the locale it was made under.
  LocalizedComparator swedish = [] {
    ScopedDefaultLocale scoped("sv_SE");
    return LocalizedComparator();
  }();
  ScopedDefaultLocale german("de_DE");
  EXPECT_EQ(swedish.localeName(), "sv_SE");
  std::sort(items.begin(), items.end(), swedish);
  EXPECT_EQ(items, (std::vector<std::string>{"Zoo", "Öl"}));
  std::sort(items.begin(), items.end(), LocalizedComparator());
  EXPECT_EQ(items, (std::vector<std::string>{"Öl", "Zoo"}));
}

TEST(LocaleTextTest, OneComparatorServesManyThreads) {
  const LocalizedComparator comparator("en_US");
  // Each thread writes its own int, so the counters need no lock. They are read after the joins,
  // which make the writes visible.
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 8; ++thread) {
    // The index is captured by value because the loop variable moves on while the thread runs.
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 500; ++round) {
        if (comparator.compare("Alpha", "alpha") != 0) ++wrong[thread];
        if (comparator.compare("beta", "Alpha") <= 0) ++wrong[thread];
        if (comparator.compare("e", "é") >= 0) ++wrong[thread];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}
