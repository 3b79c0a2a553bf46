/*
 * Looks up English region names by code and checks the known, the renamed and the absent ones,
 * then repeats lookups from several threads at once. An unknown or malformed code is expected to
 * give an empty optional, not the code itself or an empty name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegionNames.h"

TEST(RegionNamesTest, KnownCodesGiveTheirEnglishNamesWhateverTheirCase) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"US", "United States"}, {"us", "United States"}, {"uS", "United States"}, {"DE", "Germany"},
      {"GB", "United Kingdom"}, {"JP", "Japan"}, {"419", "Latin America"}, {"150", "Europe"},
  };
  for (const auto& c : cases) EXPECT_EQ(englishRegionName(c.code), c.name) << c.code;
}

TEST(RegionNamesTest, NamesThatChangeBetweenIcuReleasesAreStillNamed) {
  const std::optional<std::string> turkey = englishRegionName("TR");
  ASSERT_TRUE(turkey);
  EXPECT_TRUE(*turkey == "Turkey" || *turkey == "Türkiye") << *turkey;
  const std::optional<std::string> ivoryCoast = englishRegionName("ci");
  ASSERT_TRUE(ivoryCoast);
  // Only the first letter is fixed, since releases spell this name differently. The next check
  // rules out the bare code, which also starts with C.
  EXPECT_EQ(ivoryCoast->rfind("C", 0), 0u) << *ivoryCoast;
  EXPECT_NE(*ivoryCoast, "CI");
}

TEST(RegionNamesTest, CodesWithoutANameAreAbsent) {
  const char* codes[] = {"ZZ", "zz", "QQ", "AA", "XX", "XA", "999", "", "U", "USA", "U1", "1",
                         "12", "1234", "Ü", "U ", "\xFF\xFF"};
  for (const char* code : codes) EXPECT_FALSE(englishRegionName(code)) << '"' << code << '"';
  // The explicit length 3 keeps the NUL inside the view; built from the literal alone it would end
  // after "U".
  EXPECT_FALSE(englishRegionName(std::string_view("U\0S", 3)));
}

TEST(RegionNamesTest, ConcurrentLookupsAgree) {
  const char* codes[] = {"US", "FR", "QQ", "BR", "ZZ", "IN"};
  std::vector<std::thread> threads;
  // One slot for each thread, so the counters need no lock. They are checked only after the joins.
  std::vector<int> mismatches(8, 0);
  for (int thread = 0; thread < 8; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 200; ++round) {
        // The thread number shifts the start, so in round 0 thread 0 asks for "US" while thread 1
        // asks for "FR".
        const char* code = codes[(round + thread) % std::size(codes)];
        const auto name = englishRegionName(code);
        const bool named = std::string(code) != "QQ" && std::string(code) != "ZZ";
        if (name.has_value() != named || (named && name->empty())) ++mismatches[thread];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : mismatches) EXPECT_EQ(count, 0);
  EXPECT_EQ(englishRegionName("FR"), "France");
}
