/*
 * Checks that a Uuid survives the trip from bytes to text and back, that parsing accepts a single
 * text layout, and that ordering follows the bytes. The tests share no state and work through the
 * public calls. Parsing reports a refusal as an empty optional.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/Uuid.h"

using namespace std::string_literals;

namespace {

TEST(UuidTest, RandomIdentifiersAreVersionFourAndReadBack) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    const Uuid uuid = Uuid::random();
    const std::string text = uuid.string();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);           // version
    // The mask keeps the top two bits, so any byte from 0x80 to 0xBF passes.
    EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);      // RFC 4122 variant
    EXPECT_EQ(Uuid::parse(text), uuid);
    seen.insert(uuid);
  }
  // Equal ids collapse in the set, so a single repeat among the 100 would lower the count.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UuidTest, ReadsEitherCaseAndWritesUpperCase) {
  const auto lower = Uuid::parse("123e4567-e89b-12d3-a456-426614174000");
  const auto upper = Uuid::parse("123E4567-E89B-12D3-A456-426614174000");
  const auto mixed = Uuid::parse("123e4567-E89b-12D3-a456-426614174000");
  // Stops the test here on a failed parse, because the lines below dereference all three
  // optionals.
  ASSERT_TRUE(lower && upper && mixed);
  EXPECT_EQ(*lower, *upper);
  EXPECT_EQ(*lower, *mixed);
  EXPECT_EQ(lower->string(), "123E4567-E89B-12D3-A456-426614174000");
  EXPECT_EQ(lower->bytes()[0], 0x12);
  EXPECT_EQ(lower->bytes()[15], 0x00);
  EXPECT_EQ(Uuid::parse("00000000-0000-0000-0000-000000000000")->string(),
            "00000000-0000-0000-0000-000000000000");
}

TEST(UuidTest, RefusesAnythingButTheCanonicalForm) {
  // Several entries are exactly 36 characters long, such as the misplaced dash, the underscore and
  // the plus sign, so a length check alone can't refuse them.
  const std::string_view refused[] = {
      "",
      "{123e4567-e89b-12d3-a456-426614174000}",
      "123e4567-e89b-12d3-a456-426614174000 ",
      " 123e4567-e89b-12d3-a456-426614174000",
      "123e4567-e89b-12d3-a456-42661417400",     // 35 characters
      "123e4567-e89b-12d3-a456-4266141740000",   // 37 characters
      "123e4567e89b12d3a456426614174000",        // no dashes
      "123e456-7e89b-12d3-a456-426614174000",    // dash out of place
      "123e4567-e89b-12d3-a456_426614174000",
      "123e4567-e89b-12d3-a456-42661417400g",
      "123e4567-e89b-12d3-a456-+26614174000",
      "urn:uuid:123e4567-e89b-12d3-a456-426614",
  };
  for (const auto text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Uuid::parse(text).has_value());
  }
  // The s suffix keeps the embedded NUL: 35 visible characters plus the NUL make 36, the accepted
  // length.
  const std::string withNul = "123e4567-e89b-12d3-a456-42661417400\0"s;
  EXPECT_FALSE(Uuid::parse(withNul).has_value());
  EXPECT_FALSE(Uuid::parse(withNul + "0").has_value());
}

TEST(UuidTest, OrdersByBytes) {
  // The only non-zero byte of low is the last, 0xFF, and that of high is the first, 0x01. Byte 0
  // must therefore decide; comparing from the end would reverse the result.
  const auto low = *Uuid::parse("00000000-0000-0000-0000-0000000000FF");
  const auto high = *Uuid::parse("01000000-0000-0000-0000-000000000000");
  EXPECT_LT(low, high);
  const std::set<Uuid> ordered = {high, low, high};
  EXPECT_EQ(ordered.size(), 2u);
  EXPECT_EQ(*ordered.begin(), low);
}

}  // namespace
