/*
 * Pins down the Text helpers for UTF-8 text, ASCII case, numbers and percent escapes. Tables of
 * inputs and expected results drive most checks, some as parameterized suites with one named test
 * per row, others as loops inside a single test. One rule runs through the text cases: a malformed
 * byte counts as one unit of its own and is neither dropped nor taken for a space or separator.
 * The parsers and the percent decoder report bad input as an empty optional. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

using namespace std::string_view_literals;

namespace {

// In each row whitespaceOrNewline is the union of the other two flags, which never overlap: a tab
// is whitespace only, a line feed newline only.
struct CodePointClass {
  // Becomes the end of the test's name, so it must be unique within the table and hold only
  // letters, digits or underscores.
  const char* name;
  char32_t codePoint;
  bool whitespaceOrNewline;
  bool whitespace;
  bool newline;
};

class TextClassificationTest : public testing::TestWithParam<CodePointClass> {};

TEST_P(TextClassificationTest, MatchesUnicodeProperties) {
  const auto& c = GetParam();
  EXPECT_EQ(Text::isWhitespaceOrNewline(c.codePoint), c.whitespaceOrNewline);
  EXPECT_EQ(Text::isWhitespace(c.codePoint), c.whitespace);
  EXPECT_EQ(Text::isNewline(c.codePoint), c.newline);
}

// Looking blank is not enough: U+200B and U+FEFF lack Unicode's White_Space property and count as
// neither kind, while the no-break spaces do count as whitespace.
INSTANTIATE_TEST_SUITE_P(
    CodePoints, TextClassificationTest,
    testing::Values(CodePointClass{"Space", U' ', true, true, false},
                    CodePointClass{"Tab", U'\t', true, true, false},
                    CodePointClass{"LineFeed", U'\n', true, false, true},
                    CodePointClass{"CarriageReturn", U'\r', true, false, true},
                    CodePointClass{"VerticalTab", 0x0B, true, false, true},
                    CodePointClass{"FormFeed", 0x0C, true, false, true},
                    CodePointClass{"NextLine", 0x85, true, false, true},
                    CodePointClass{"NoBreakSpace", 0xA0, true, true, false},
                    CodePointClass{"OghamSpace", 0x1680, true, true, false},
                    CodePointClass{"EnQuad", 0x2000, true, true, false},
                    CodePointClass{"NarrowNoBreakSpace", 0x202F, true, true, false},
                    CodePointClass{"IdeographicSpace", 0x3000, true, true, false},
                    CodePointClass{"LineSeparator", 0x2028, true, false, true},
                    CodePointClass{"ParagraphSeparator", 0x2029, true, false, true},
                    CodePointClass{"ZeroWidthSpace", 0x200B, false, false, false},
                    CodePointClass{"ByteOrderMark", 0xFEFF, false, false, false},
                    CodePointClass{"InformationSeparator", 0x1F, false, false, false},
                    CodePointClass{"Letter", U'a', false, false, false},
                    CodePointClass{"ReplacementCharacter", 0xFFFD, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrimCase {
  const char* name;
  std::string_view text;
  std::string_view withNewlines;  // trimmedWhitespaceAndNewlines
  std::string_view spacesOnly;    // trimmedWhitespace
};

class TextTrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TextTrimTest, TrimsWholeCodePointsOnly) {
  const auto& c = GetParam();
  EXPECT_EQ(Text::trimmedWhitespaceAndNewlines(c.text), c.withNewlines);
  EXPECT_EQ(Text::trimmedWhitespace(c.text), c.spacesOnly);
}

// Trimming stops at the first code point outside the set, from either end. In "  a b \r\n"
// trimmedWhitespace meets the line feed first, so the space before \r\n survives. Broken bytes
// stop it as well: " x \xE2\x80" loses only its leading space. U+0085 is encoded as C2 85, so a
// scan comparing single bytes would wrongly strip a stray 85.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextTrimTest,
    testing::Values(
        TrimCase{"Empty", "", "", ""},
        TrimCase{"OnlyBlanks", " \t \u3000", "", ""},
        TrimCase{"AsciiAroundText", "  a b \r\n", "a b", "a b \r\n"},
        TrimCase{"UnicodeSpaces", "\u00A0x y\u3000", "x y", "x y"},
        TrimCase{"LineSeparatorsAreNotSpaces", "\u2028x\u2029", "x", "\u2028x\u2029"},
        TrimCase{"NextLineAtBothEnds", "\u0085x\u0085", "x", "\u0085x\u0085"},
        // A lone 0x85 byte is malformed, not U+0085.
        TrimCase{"StrayNextLineByte", "\x85x\x85", "\x85x\x85", "\x85x\x85"},
        TrimCase{"TruncatedSequenceAtEnd", " x \xE2\x80", "x \xE2\x80", "x \xE2\x80"},
        TrimCase{"MalformedLeadAtStart", "\xC2 x ", "\xC2 x", "\xC2 x"},
        TrimCase{"ContinuationBeforeSpace", "x\x80 ", "x\x80", "x\x80"},
        TrimCase{"InnerTextKept", "\t\u2003a\u2003b\u2003\t", "a\u2003b", "a\u2003b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  const char* name;
  std::string_view text;
  std::vector<std::string_view> lines;
};

class TextSplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(TextSplitLinesTest, SplitsAtSeparatorCodePoints) {
  const auto& c = GetParam();
  EXPECT_EQ(Text::splitLines(c.text), c.lines);
  // The callback form must visit the same lines in the same order as the returned vector, empty
  // ones included.
  std::vector<std::string_view> visited;
  Text::forEachLine(c.text, [&](std::string_view line) { visited.push_back(line); });
  EXPECT_EQ(visited, c.lines);
}

// N separators give N + 1 lines, so empty text yields one empty line and "a\n" ends with one. \r
// and \n separate on their own, which puts an empty line inside "a\r\nb". In "\xE2\xE2\x80\xA8x"
// the first E2 is malformed and consumes one byte only; skipping more would miss the U+2028 that
// starts right after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextSplitLinesTest,
    testing::Values(
        SplitCase{"Empty", "", {""}},
        SplitCase{"NoSeparator", "abc", {"abc"}},
        SplitCase{"TrailingNewline", "a\n", {"a", ""}},
        SplitCase{"CarriageReturnLineFeed", "a\r\nb", {"a", "", "b"}},
        SplitCase{"AllAsciiSeparators", "a\vb\fc\rd", {"a", "b", "c", "d"}},
        SplitCase{"UnicodeSeparators", "a\u2028b\u0085c\u2029d", {"a", "b", "c", "d"}},
        SplitCase{"StrayNextLineByte", "a\x85 b", {"a\x85 b"}},
        SplitCase{"TruncatedLineSeparator", "a\xE2\x80", {"a\xE2\x80"}},
        SplitCase{"SeparatorAfterMalformedLead", "\xE2\xE2\x80\xA8x", {"\xE2", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark is the full sequence EF BB BF at offset 0; its first two bytes alone, or the whole mark
// at the end, stay in the text.
TEST(TextTest, StripsOnlyALeadingByteOrderMark) {
  EXPECT_EQ(Text::strippingByteOrderMark("\xEF\xBB\xBF#EXTM3U"), "#EXTM3U");
  EXPECT_EQ(Text::strippingByteOrderMark("#EXTM3U\xEF\xBB\xBF"), "#EXTM3U\xEF\xBB\xBF");
  EXPECT_EQ(Text::strippingByteOrderMark("\xEF\xBB"), "\xEF\xBB");
}

TEST(TextTest, ValidatesUtf8Strictly) {
  const struct {
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii text longer than eight bytes", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},              // overlong "/"
      {"\xE0\x80\xAF", false},          // overlong, three bytes
      {"\xED\xA0\x80", false},          // surrogate
      {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"abc\xE2\x82", false},           // truncated at the end
      {"\x80", false},
      {"12345678\xFF", false},          // after a clean eight-byte block
      {"1234567\xC3\xA9xxxxxxxx", true},  // a sequence across a block edge
      {"\xEF\xBF\xBD", true},           // U+FFFD itself is fine
  };
  for (const auto& c : cases) {
    // PrintToString writes unprintable bytes as escapes, which keeps malformed input readable in a
    // failure message.
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Text::isValidUtf8(c.bytes), c.valid);
  }
}

TEST(TextTest, DecodesCodePointsAndMalformedBytesOneAtATime) {
  const std::string_view text = "a\xE2\x82\xAC\xFF\xF0\x9F\x98\x80\xE2\x82";
  // Each pair holds the code point and the offset after reading it. The euro sign moves the offset
  // from 1 to 4, FF from 4 to 5. The cut-off E2 82 at the end gives two U+FFFD, one per byte, so a
  // decoding loop advances on any input and ends exactly at size().
  const std::vector<std::pair<char32_t, std::size_t>> expected = {
      {U'a', 1}, {0x20AC, 4}, {0xFFFD, 5}, {0x1F600, 9}, {0xFFFD, 10}, {0xFFFD, 11}};
  std::size_t offset = 0;
  for (const auto& [codePoint, after] : expected) {
    EXPECT_EQ(Text::decodeCodePoint(text, offset), codePoint);
    EXPECT_EQ(offset, after);
  }
  EXPECT_EQ(offset, text.size());
}

TEST(TextTest, AppendedCodePointsDecodeBack) {
  // 0x7F, 0x7FF, 0xFFFF and 0x10FFFF are the last code points that fit in one, two, three and four
  // bytes; 0x80, 0x800 and 0x10000 are the first to need one more.
  for (char32_t c : {U'\0', U'~', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                     char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    // The cast makes the trace a plain number; C++20 deletes the narrow stream inserter for
    // char32_t.
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    std::string out;
    Text::appendCodePoint(out, c);
    EXPECT_TRUE(Text::isValidUtf8(out));
    std::size_t offset = 0;
    EXPECT_EQ(Text::decodeCodePoint(out, offset), c);
    EXPECT_EQ(offset, out.size());
  }
  // A surrogate and a value past U+10FFFF each become U+FFFD, and the second call appends to the
  // first, so the string stays valid UTF-8.
  std::string invalid;
  Text::appendCodePoint(invalid, 0xD800);
  Text::appendCodePoint(invalid, 0x110000);
  EXPECT_EQ(invalid, "\uFFFD\uFFFD");
}

struct ClusterCase {
  const char* name;
  std::string_view text;
  std::size_t count;
};

class TextCharacterCountTest : public testing::TestWithParam<ClusterCase> {};

TEST_P(TextCharacterCountTest, CountsGraphemeClusters) {
  EXPECT_EQ(Text::characterCount(GetParam().text), GetParam().count);
}

// Counts are clusters, not code points: the family is five code points joined into one, and four
// regional indicators pair up into two flags. \r\n is one cluster here although splitLines sees
// two separators in it. Malformed bytes never join a neighbour, so "e\xE2\x80" counts 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextCharacterCountTest,
    testing::Values(ClusterCase{"Empty", "", 0}, ClusterCase{"Ascii", "abc", 3},
                    ClusterCase{"CarriageReturnLineFeed", "a\r\nb", 3},
                    ClusterCase{"LoneCarriageReturns", "\r\r", 2},
                    ClusterCase{"CombiningAccent", "e\u0301te\u0301", 3},
                    ClusterCase{"FlagPair", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2},
                    ClusterCase{"ZeroWidthJoinerFamily",
                                "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
                    ClusterCase{"HangulJamo", "\u1100\u1161\u11A8", 1},
                    ClusterCase{"Thai", "\u0E21\u0E32\u0E22\u0E32", 4},
                    ClusterCase{"MalformedBytes", "\xFF\xFE", 2},
                    ClusterCase{"TruncatedSequence", "e\xE2\x80", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextTest, PrefixNeverCutsACluster) {
  // A count beyond the text returns all of it. The literal "\xFF" "ab" is split because a hex
  // escape takes every hex digit that follows, and a and b are hex digits.
  const struct {
    std::string_view text;
    std::size_t count;
    std::string_view prefix;
  } cases[] = {
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"ae\u0301x", 2, "ae\u0301"},  // the accent follows two ASCII letters
      {"a\r\nb", 2, "a\r\n"},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 1, "\U0001F1EB\U0001F1F7"},
      {"\xFF" "ab", 2, "\xFF" "a"},
      {"e\u0301\xFF", 2, "e\u0301\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " count " + std::to_string(c.count));
    EXPECT_EQ(Text::prefixCharacters(c.text, c.count), c.prefix);
  }
}

TEST(TextTest, BoundedPrefixReadsNoFurtherThanItsBytes) {
  // Must outlive the table below, whose row holds only a view of it.
  const std::string accents = "a" + [] {
    std::string marks;
    for (int i = 0; i < 100000; ++i) marks += "\u0301";
    return marks;
  }();
  const struct {
    std::string_view text;
    std::size_t count;
    std::size_t bytes;
    std::string_view prefix;
  } cases[] = {
      {"abcdef", 3, 10, "abc"},             // fits: as without a bound
      {"abcdef", 2, 4, "ab"},
      {"abcdef", 9, 4, "abcd"},             // plain text ends at the bound
      {"ae\u0301e\u0301", 9, 4, "ae\u0301"},  // the whole clusters within it
      {"ae\u0301e\u0301", 9, 5, "ae\u0301"},  // the third may go on past it
      {"\u00E9\u00E9", 9, 3, "\u00E9"},     // never half a code point
      {accents, 2, 8, "a\u0301\u0301\u0301"},  // one cluster longer than the bound
      {"\xFF\xFE\xFD", 9, 2, "\xFF\xFE"},      // malformed bytes are characters too
  };
  for (const auto& c : cases) {
    // The cut to 16 bytes keeps the huge accents text out of the trace.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text.substr(0, 16))) + " count " + std::to_string(c.count));
    EXPECT_EQ(Text::prefixCharacters(c.text, c.count, c.bytes), c.prefix);
  }
}

TEST(TextTest, CaseMappingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(Text::asciiUppercased("tvg-id=\"caf\u00e9 i\""), "TVG-ID=\"CAF\u00e9 I\"");
  EXPECT_EQ(Text::asciiLowercased("HTTP://\u00C9X.COM"), "http://\u00C9x.com");
  EXPECT_TRUE(Text::equalsIgnoringAsciiCase("TVG-Logo", "tvg-logo"));
  // These encode as C3 A9 and C3 89, which differ only in bit 0x20, the ASCII case bit, so folding
  // that bit on every byte would make them equal.
  EXPECT_FALSE(Text::equalsIgnoringAsciiCase("\u00e9", "\u00C9"));
  EXPECT_FALSE(Text::equalsIgnoringAsciiCase("abc", "abcd"));
  // '@' and '`' sit next to the letters and must not fold onto them.
  EXPECT_FALSE(Text::equalsIgnoringAsciiCase("@", "`"));
  // Same trap at the other end of the alphabet: 0x5B and 0x7B follow Z and z and differ only by
  // 0x20.
  EXPECT_FALSE(Text::equalsIgnoringAsciiCase("[", "{"));
}

TEST(TextTest, FindIgnoringAsciiCaseCases) {
  const std::size_t npos = std::string_view::npos;
  // Results are byte offsets from the start of the haystack, not from the from argument: "abc abc"
  // searched from 1 gives 4. An empty needle matches at from as long as from is at most the size,
  // so 3 is found in "abc" and 4 is not.
  const struct {
    std::string_view haystack;
    std::string_view needle;
    std::size_t from;
    std::size_t expected;
  } cases[] = {
      {"#EXTINF:-1 TVG-LOGO=\"x\",Name", "tvg-logo=\"", 0, 11},
      {"#EXTINF:-1 tvg-name=\"x\"", "tvg-logo=", 0, npos},
      {"AAAAAb", "ab", 0, 4},
      {"xyzABC", "abc", 0, 3},
      {"abc abc", "ABC", 1, 4},
      {"abc", "abc", 1, npos},
      {"abc", "", 3, 3},
      {"abc", "", 4, npos},
      {"ab", "abc", 0, npos},
      {"x=\"1\"", "=\"", 0, 1},
      {"", "a", 0, npos},
      {"\xC3\xA9T\xC3\xA9", "t\xC3\xA9", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.haystack) + " / " + std::string(c.needle));
    EXPECT_EQ(Text::findIgnoringAsciiCase(c.haystack, c.needle, c.from), c.expected);
  }
}

// The fast search must agree with the obvious one on awkward texts full of
// near matches of either case.
TEST(TextTest, FindIgnoringAsciiCaseAgreesWithPlainSearch) {
  // The fixed seed, with plain modulo instead of a library distribution, gives the same texts on
  // every run and platform, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string_view alphabet = "aAbB-=";
  const auto randomText = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string haystack = randomText(random() % 40);
    const std::string needle = randomText(1 + random() % 4);
    // Ranges from 0 to one past the haystack's size, so the out-of-range start is covered too.
    const std::size_t from = random() % (haystack.size() + 2);
    const std::string lowerHaystack = Text::asciiLowercased(haystack);
    // Lowercasing ASCII keeps every byte in place, so an index in the lowered copy is valid for
    // the original.
    const std::size_t expected =
        from > haystack.size() ? std::string::npos : lowerHaystack.find(Text::asciiLowercased(needle), from);
    ASSERT_EQ(Text::findIgnoringAsciiCase(haystack, needle, from), expected)
        << haystack << " / " << needle << " from " << from;
  }
}

TEST(TextTest, FormatsShortestRoundTripNumbers) {
  // Whole values gain ".0" unless written with an exponent, as 1e+21 is. The sign survives on zero
  // and infinity but is dropped for NaN.
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {5, "5.0"},
      {-20, "-20.0"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {100, "100.0"},
      {-0.0, "-0.0"},
      {1e21, "1e+21"},
      {1e-7, "1e-07"},
      {123456789012.0, "123456789012.0"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text::formatNumber(c.value), c.text);
  }
  // Extremes and values that need many digits, such as 0.1 + 0.2, must come back exactly; the
  // comparison below allows no tolerance.
  for (double value : {0.1 + 0.2, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -1.0 / 3.0, 1e16, 2.5e-300}) {
    SCOPED_TRACE(value);
    const auto back = Text::parseNumber(Text::formatNumber(value));
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, value);
  }
  // The magnitude of the minimum does not fit in long long, so negating it before formatting would
  // overflow.
  EXPECT_EQ(Text::formatInteger(std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(Text::formatInteger(0), "0");
}

// The whole text must be the number: no signs "+", no blanks, no hex.
TEST(TextTest, ParsesWholeNumbersOnly) {
  // Empty braces mean no value. 1e400 overflows double and is refused rather than turned into
  // infinity, though the word inf is accepted.
  const struct {
    std::string_view text;
    std::optional<double> value;
  } cases[] = {
      {"5", 5.0},     {"-2.5", -2.5},  {"1e3", 1000.0},  {".5", 0.5},
      {"5.", 5.0},    {" 5", {}},      {"5 ", {}},       {"+5", {}},
      {"", {}},       {"0x10", {}},    {"1,5", {}},      {"1e400", {}},
      {"inf", std::numeric_limits<double>::infinity()},  {"5abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text::parseNumber(c.text), c.value);
  }
  // Kept out of the table because NaN never equals itself.
  const auto notANumber = Text::parseNumber("nan");
  ASSERT_TRUE(notANumber.has_value());
  EXPECT_TRUE(std::isnan(*notANumber));

  // One past the maximum is refused, not wrapped or clamped, and 1.0 is refused despite its whole
  // value.
  const struct {
    std::string_view text;
    std::optional<long long> value;
  } integers[] = {
      {"42", 42},
      {"-7", -7},
      {"+7", {}},
      {"9223372036854775807", std::numeric_limits<long long>::max()},
      {"9223372036854775808", {}},
      {"1.0", {}},
      {"", {}},
      {"12 ", {}},
  };
  for (const auto& c : integers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text::parseInteger(c.text), c.value);
  }
}

TEST(TextTest, PercentDecodesToValidUtf8Only) {
  // Here {} means failure, while "" is a successful empty result. Decoding is a single pass: %2541
  // becomes %41, not A. Validity is judged on the joined bytes, so %e2%82%AC passes as one euro
  // sign while %C3 alone fails. The %00 row builds its string by length, since a literal would end
  // at the zero byte.
  const struct {
    std::string_view text;
    std::optional<std::string> decoded;
  } cases[] = {
      {"%41", "A"},
      {"", ""},
      {"a%20b", "a b"},
      {"%e2%82%AC", "\u20AC"},
      {"a+b", "a+b"},
      {"%2541", "%41"},
      {"%4", {}},
      {"%", {}},
      {"100%", {}},
      {"%zz", {}},
      {"%FF", {}},
      {"%C3", {}},
      {"\xFF", {}},
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text::percentDecoded(c.text), c.decoded);
  }
}

}  // namespace
