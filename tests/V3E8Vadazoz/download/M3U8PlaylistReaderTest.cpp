/*
 * Checks how HLS playlist text turns into variants, segments, timing values or a refusal. Most
 * tests feed short literal playlists to one parsing function and compare the result. Later ones
 * pass raw bytes through the whole path: decode, tell master from media, then pick a variant or
 * parse segments. Relative addresses resolve against one shared constant base, the only data the
 * tests have in common, so they can run in any order. Parsing results are variants holding either
 * a value or a DownloadError, so tests check which alternative is held before reading it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "V3E8Vadazoz/download/M3U8PlaylistReader.h"

using namespace std::chrono_literals;
using namespace M3U8PlaylistReader;

namespace {

// Dereferences the parse result unchecked, so the text must be an address that Url::parse accepts.
Url address(const std::string& text) { return *Url::parse(text); }

// Relative names replace the last path part, so "bare.ts" lands in /streams/show/ and
// "../up/parent.ts" in /streams/up/.
const Url base = address("https://media.example/streams/show/index.m3u8");

// Unwraps a playlist that is expected to parse. It shares its name with the reader's function that
// takes bytes, a base and an expectation; the argument count selects between them.
MediaPlaylist readPlaylist(const std::string& text) {
  auto result = parseMediaPlaylist(text, base);
  if (auto* error = std::get_if<DownloadError>(&result)) {
    // ADD_FAILURE marks the test failed but carries on, because the fatal ASSERT macros cannot be
    // used in a function that returns a value. An empty playlist is then returned to the caller.
    ADD_FAILURE() << "failed with " << userText(*error);
    return {base, {}, std::nullopt, false, 0, std::nullopt};
  }
  return std::get<MediaPlaylist>(result);
}

// Flattens addresses to strings, so one comparison covers their number, order and repeats.
std::vector<std::string> addresses(const std::vector<Url>& urls) {
  std::vector<std::string> texts;
  for (const auto& url : urls) texts.push_back(url.absoluteString());
  return texts;
}

}  // namespace

// AVERAGE-BANDWIDTH ends in the name being looked for. A plain substring search would read 900 for
// the first variant and let the second win with 950; reading whole attribute names gives 1000
// against 950.
TEST(M3U8PlaylistReaderTest, TheHighestBandwidthWinsAndTheAverageDoesNotCount) {
  const std::string master =
      "#EXTM3U\n"
      "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900,BANDWIDTH=1000\n"
      "first.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=950,AVERAGE-BANDWIDTH=2000\n"
      "second.m3u8\n";
  ASSERT_TRUE(isMasterPlaylist(master));
  const auto variants = parseVariants(master, base);
  // Fatal on purpose: the lines below index the vector, which must not happen if the count is
  // wrong.
  ASSERT_EQ(variants.size(), 2u);
  EXPECT_EQ(variants[0].bandwidth, 1000);
  EXPECT_EQ(variants[1].bandwidth, 950);
  EXPECT_EQ(bestVariant(variants)->url.absoluteString(), "https://media.example/streams/show/first.m3u8");
}

TEST(M3U8PlaylistReaderTest, TiesKeepTheFirstAndAVariantWithoutBandwidthCountsAsZero) {
  const std::string master =
      "#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=640x360\nnone.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=500\nfirst.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=500\nsecond.m3u8\n";
  // The bandwidths read as 0, 500 and 500. A later variant must be strictly greater to replace the
  // current best, so first.m3u8 stays.
  EXPECT_EQ(bestVariant(parseVariants(master, base))->url.lastPathComponent(), "first.m3u8");
  // An unreadable bandwidth does not drop the variant. It counts as 0 and can still be chosen when
  // nothing better exists.
  const auto onlyUnreadable = parseVariants("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=x\nonly.m3u8\n", base);
  ASSERT_EQ(onlyUnreadable.size(), 1u);
  EXPECT_EQ(onlyUnreadable[0].bandwidth, 0);
  EXPECT_EQ(bestVariant(onlyUnreadable)->url.lastPathComponent(), "only.m3u8");
  EXPECT_FALSE(bestVariant({}));
}

TEST(M3U8PlaylistReaderTest, AVariantTakesTheFirstLaterLineThatFormsAnAddress) {
  const std::string master =
      "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=1\r\n# a comment\r\n\r\n   \r\nhttp://[bad\r\n"
      "  ../other/chosen.m3u8  \r\nlater.m3u8\r\n";
  const auto variants = parseVariants(master, base);
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(variants[0].url.absoluteString(), "https://media.example/streams/other/chosen.m3u8");
  // A tag that never meets an address yields no variant at all.
  EXPECT_TRUE(parseVariants("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n# nothing after\n", base).empty());
}

TEST(M3U8PlaylistReaderTest, IntegerAttributesAreReadOnlyWhereAnAttributeBegins) {
  struct Case {
    std::string line;
    std::optional<std::int64_t> expected;
  };
  // An attribute begins right after the colon or a comma, so a space after the colon hides it.
  // Reading stops at the first letter, giving 12 for "12abc", while a value one past the signed
  // 64-bit maximum gives nothing rather than wrapping.
  const std::vector<Case> cases{
      {"#EXT-X-STREAM-INF:BANDWIDTH=1280000,CODECS=\"x\"", 1280000},
      {"#EXT-X-STREAM-INF:CODECS=\"x\",BANDWIDTH=42", 42},
      {"#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900", std::nullopt},
      {"#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900,BANDWIDTH=1000", 1000},
      {"#EXT-X-STREAM-INF:BANDWIDTH=", std::nullopt},
      {"#EXT-X-STREAM-INF:BANDWIDTH=12abc", 12},
      {"#EXT-X-STREAM-INF: BANDWIDTH=12", std::nullopt},
      {"#EXT-X-STREAM-INF:BANDWIDTH=9223372036854775807", 9223372036854775807LL},
      {"#EXT-X-STREAM-INF:BANDWIDTH=9223372036854775808", std::nullopt},
      // Arabic-Indic digits are numeric but not the ASCII digits.
      {"#EXT-X-STREAM-INF:BANDWIDTH=1\u0662\u0663", std::nullopt},
      {"#EXT-X-STREAM-INF:BANDWIDTH=\u00BD", std::nullopt},
      {"no colon BANDWIDTH=5", std::nullopt},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(integerAttribute("BANDWIDTH", line), expected) << line;
}

// Several rows break more than one rule, which fixes the precedence: a missing header comes before
// encryption, encryption before byte ranges, and byte ranges before the lack of segments.
TEST(M3U8PlaylistReaderTest, RefusalsComeInTheirOrder) {
  struct Case {
    std::string text;
    DownloadError expected;
  };
  // One address with a refused scheme rejects the whole playlist, even after a good segment, and
  // the same holds for the map address.
  const std::vector<Case> cases{
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\nsegment.ts\n", DownloadError::invalidPlaylist},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXT-X-BYTERANGE:10@0\nsegment.ts\n",
       DownloadError::encryptedStream},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\nsegment.ts\n", DownloadError::encryptedStream},
      {"#EXTM3U\n#EXT-X-BYTERANGE:10@0\n", DownloadError::byteRangeUnsupported},
      {"#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:10@0\nsegment.ts\n", DownloadError::byteRangeUnsupported},
      {"#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\nsegment.m4s\n",
       DownloadError::byteRangeUnsupported},
      {"#EXTM3U\n#EXT-X-ENDLIST\n", DownloadError::noSegments},
      {"#EXTM3U\n# only comments\n\n", DownloadError::noSegments},
      // Playlist text names only web addresses; other schemes never reach a request.
      {"#EXTM3U\nfile:///etc/passwd\n", DownloadError::serverRejected},
      {"#EXTM3U\nsegment.ts\ndata:text/plain,x\n", DownloadError::serverRejected},
      {"#EXTM3U\n#EXT-X-MAP:URI=\"file:///etc/hostname\"\nsegment.m4s\n", DownloadError::serverRejected},
  };
  for (const auto& [text, expected] : cases) {
    const auto result = parseMediaPlaylist(text, base);
    // Stops the test here, since std::get would throw if a playlist were held. The streamed text
    // names the failing row.
    ASSERT_TRUE(std::holds_alternative<DownloadError>(result)) << text;
    EXPECT_EQ(std::get<DownloadError>(result), expected) << text;
  }
}

TEST(M3U8PlaylistReaderTest, KeyTagsWithoutEncryptionAreAllowedInAnyLetterCase) {
  // The map's quoted TITLE contains "BYTERANGE=1". It must be taken as part of a string, not as an
  // attribute, or this playlist would be refused.
  const auto playlist = readPlaylist(
      "#EXTM3U\n#EXT-X-KEY:METHOD=NONE\n#EXT-X-KEY:method=none\n#EXT-X-KEY:Method=None\nsegment.ts\n"
      "#EXT-X-MAP:URI=\"init.mp4\",TITLE=\"BYTERANGE=1\"\n#EXT-X-ENDLIST\n");
  EXPECT_EQ(addresses(playlist.segments), std::vector<std::string>{"https://media.example/streams/show/segment.ts"});
  EXPECT_EQ(playlist.mapURL->lastPathComponent(), "init.mp4");
}

TEST(M3U8PlaylistReaderTest, SegmentsResolveAgainstThePlaylistAndKeepTheirOrderAndRepeats) {
  const auto playlist = readPlaylist(
      "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nbare.ts\n#EXTINF:6,\n  ../up/parent.ts \n"
      "/root.ts\nhttp://cdn.example/absolute.ts?token=a%20b\nbare.ts\nhttp://[bad\n#EXT-X-ENDLIST\n");
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // separate macro arguments.
  EXPECT_EQ(addresses(playlist.segments), (std::vector<std::string>{
                                              "https://media.example/streams/show/bare.ts",
                                              "https://media.example/streams/up/parent.ts",
                                              "https://media.example/root.ts",
                                              "http://cdn.example/absolute.ts?token=a%20b",
                                              "https://media.example/streams/show/bare.ts",
                                          }));
  EXPECT_EQ(playlist.url, base);
  EXPECT_FALSE(playlist.isLive);
  EXPECT_FALSE(playlist.mapURL);
  EXPECT_EQ(playlist.targetDuration, 6.0);
}

// Falls back to 4 seconds when no tag is readable. The whole value must be a number, so "10s" and
// a leading space fail, while trailing spaces are tolerated. Exponents and hexadecimal floats are
// accepted: 0x1p3 is 1 times 2 to the power 3, or 8.
TEST(M3U8PlaylistReaderTest, TheTargetDurationComesFromTheLastReadableTag) {
  struct Case {
    std::string tags;
    double expected;
  };
  const std::vector<Case> cases{
      {"", 4.0},
      {"#EXT-X-TARGETDURATION: 10\n", 4.0},
      {"#EXT-X-TARGETDURATION:10s\n", 4.0},
      {"#EXT-X-TARGETDURATION:10\n#EXT-X-TARGETDURATION:2.5\n", 2.5},
      {"#EXT-X-TARGETDURATION:2.5\n#EXT-X-TARGETDURATION:oops\n", 2.5},
      {"#EXT-X-TARGETDURATION:1e1\n", 10.0},
      {"#EXT-X-TARGETDURATION:0x1p3\n", 8.0},
      {"#EXT-X-TARGETDURATION:inf\n", INFINITY},
      {"#EXT-X-TARGETDURATION:8   \n", 8.0},
  };
  for (const auto& [tags, expected] : cases)
    EXPECT_EQ(readPlaylist("#EXTM3U\n" + tags + "a.ts\n").targetDuration, expected) << tags;
  // NaN compares unequal to itself, so it cannot be a row in the table above.
  EXPECT_TRUE(std::isnan(readPlaylist("#EXTM3U\n#EXT-X-TARGETDURATION:nan\na.ts\n").targetDuration));
}

TEST(M3U8PlaylistReaderTest, TheLastUsableMapTagNamesTheInitSegment) {
  EXPECT_EQ(readPlaylist("#EXTM3U\n#EXT-X-MAP:URI=\"one.mp4\"\na.m4s\n#EXT-X-MAP:URI=\"two.mp4\"\nb.m4s\n")
                .mapURL->absoluteString(),
            "https://media.example/streams/show/two.mp4");
  // An unclosed quote or a missing URI leaves the earlier map in force.
  EXPECT_EQ(readPlaylist("#EXTM3U\n#EXT-X-MAP:URI=\"one.mp4\"\n#EXT-X-MAP:URI=\"open\na.m4s\n#EXT-X-MAP:X=1\n")
                .mapURL->lastPathComponent(),
            "one.mp4");
  // Here the URI is well quoted but forms no address. That clears the earlier map instead of
  // keeping it, in contrast to the case above.
  EXPECT_FALSE(readPlaylist("#EXTM3U\n#EXT-X-MAP:URI=\"one.mp4\"\n#EXT-X-MAP:URI=\"http://[bad\"\na.m4s\n").mapURL);
}

TEST(M3U8PlaylistReaderTest, APlaylistIsLiveUntilItsTextHoldsTheEndTagAnywhere) {
  EXPECT_TRUE(readPlaylist("#EXTM3U\na.ts\n").isLive);
  // The end tag is searched for in the whole text, so even a mention inside a comment line ends
  // the live state.
  EXPECT_FALSE(readPlaylist("#EXTM3U\na.ts\n# see #EXT-X-ENDLIST later\n").isLive);
}

TEST(M3U8PlaylistReaderTest, BodiesMustBeUtf8AndLoseTheirByteOrderMark) {
  // The byte 0xFF cannot occur in UTF-8, so decoding fails at once.
  const std::vector<std::uint8_t> utf16{0xFF, 0xFE, '#', 0, 'E', 0, 'X', 0, 'T', 0};
  EXPECT_FALSE(decodeText(utf16));
  // The three leading bytes are the UTF-8 byte order mark; only the four characters after it
  // remain.
  const std::vector<std::uint8_t> marked{0xEF, 0xBB, 0xBF, 'a', '.', 't', 's'};
  EXPECT_EQ(decodeText(marked), "a.ts");
}

// For example, 11.9 halves to 5.95 seconds and stays, 20 halves to 10 and is cut to 6, and -4 is
// raised to 1. NaN passes no ordinary comparison, so its result of 6 seconds needs pinning down,
// and infinity must be bounded before it becomes a count of milliseconds.
TEST(M3U8PlaylistReaderTest, TheLiveWaitIsHalfTheTargetDurationBetweenOneAndSixSeconds) {
  struct Case {
    double targetDuration;
    std::chrono::milliseconds expected;
  };
  const std::vector<Case> cases{{10, 5s}, {2, 1s}, {1, 1s}, {0, 1s}, {-4, 1s}, {2.5, 1250ms},
                                {11.9, 5950ms}, {12, 6s}, {20, 6s}, {NAN, 6s}, {INFINITY, 6s}};
  for (const auto& [target, expected] : cases) EXPECT_EQ(liveRefreshDelay(target), expected) << target;
}

TEST(M3U8PlaylistReaderTest, TagsAreFoundAfterLeadingWhiteSpace) {
  const auto indented = readPlaylist(
      "#EXTM3U\n \t#EXT-X-TARGETDURATION:6\n  #EXT-X-MAP:URI=\"init.mp4\"\n\t#EXT-X-MEDIA-SEQUENCE:7\n"
      "\u3000#EXT-X-KEY:METHOD=NONE\n a.m4s\n#EXT-X-ENDLIST\n");
  EXPECT_EQ(indented.targetDuration, 6.0);
  EXPECT_EQ(indented.mapURL->lastPathComponent(), "init.mp4");
  EXPECT_EQ(indented.mediaSequence, 7u);
  // If the indent hid this tag, an encrypted stream would be accepted as a plain one.
  const auto encrypted = parseMediaPlaylist("#EXTM3U\n  #EXT-X-KEY:METHOD=AES-128,URI=\"k\"\na.ts\n", base);
  ASSERT_TRUE(std::holds_alternative<DownloadError>(encrypted));
  EXPECT_EQ(std::get<DownloadError>(encrypted), DownloadError::encryptedStream);
  const auto variants = parseVariants("#EXTM3U\n\t #EXT-X-STREAM-INF:BANDWIDTH=9\n  high.m3u8\n", base);
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(variants[0].bandwidth, 9);
  EXPECT_EQ(variants[0].url.lastPathComponent(), "high.m3u8");
}

// The value must be digits to the end, so "5x" is unreadable here although an integer attribute
// would give 5. The range is unsigned 64-bit, and an unreadable later tag leaves the earlier
// number standing.
TEST(M3U8PlaylistReaderTest, TheMediaSequenceNumbersTheSegmentsWhenItIsReadable) {
  struct Case {
    std::string tags;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Case> cases{
      {"", std::nullopt},
      {"#EXT-X-MEDIA-SEQUENCE:0\n", 0},
      {"#EXT-X-MEDIA-SEQUENCE:4711\n", 4711},
      {"#EXT-X-MEDIA-SEQUENCE:18446744073709551615\n", 18446744073709551615ULL},
      {"#EXT-X-MEDIA-SEQUENCE:18446744073709551616\n", std::nullopt},
      {"#EXT-X-MEDIA-SEQUENCE: 5\n", std::nullopt},
      {"#EXT-X-MEDIA-SEQUENCE:-5\n", std::nullopt},
      {"#EXT-X-MEDIA-SEQUENCE:5x\n", std::nullopt},
      {"#EXT-X-MEDIA-SEQUENCE:\n", std::nullopt},
      {"#EXT-X-MEDIA-SEQUENCE:3\n#EXT-X-MEDIA-SEQUENCE:oops\n", 3},
  };
  for (const auto& [tags, expected] : cases)
    EXPECT_EQ(readPlaylist("#EXTM3U\n" + tags + "a.ts\nb.ts\n").mediaSequence, expected) << tags;
  // A segment's number is the media sequence plus its index: 10 + 0, then 10 + 1. Without the tag
  // there is no number, rather than a count from 0.
  const auto numbered = readPlaylist("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:10\na.ts\nb.ts\n");
  EXPECT_EQ(numbered.sequenceNumber(0), 10u);
  EXPECT_EQ(numbered.sequenceNumber(1), 11u);
  EXPECT_FALSE(readPlaylist("#EXTM3U\na.ts\n").sequenceNumber(0));
  // Numbers past the largest stay at the largest rather than wrap to 0.
  const auto last = readPlaylist("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:18446744073709551615\na.ts\nb.ts\n");
  EXPECT_EQ(last.sequenceNumber(1), 18446744073709551615ULL);
}

TEST(M3U8PlaylistReaderTest, ABodyReadsAsTheBestVariantOrAMediaPlaylist) {
  // Copies the characters unchanged, so a body can also hold bytes that are not valid UTF-8.
  const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  // The leading byte order mark has to be removed before the header is looked for, otherwise this
  // master would not be recognised.
  const std::string master =
      "\xEF\xBB\xBF#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=5\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=9\nhigh.m3u8\n";
  const std::string media = "#EXTM3U\na.ts\n#EXT-X-ENDLIST\n";

  const auto variant = readPlaylist(bytes(master), base, Expectation::masterOrMedia);
  ASSERT_TRUE(std::holds_alternative<Variant>(variant));
  EXPECT_EQ(std::get<Variant>(variant).url.lastPathComponent(), "high.m3u8");
  EXPECT_EQ(std::get<Variant>(variant).bandwidth, 9);
  // A media playlist is acceptable under both expectations; only a master is affected by the
  // choice.
  for (const auto expectation : {Expectation::masterOrMedia, Expectation::mediaOnly}) {
    const auto playlist = readPlaylist(bytes(media), base, expectation);
    ASSERT_TRUE(std::holds_alternative<MediaPlaylist>(playlist));
    EXPECT_EQ(std::get<MediaPlaylist>(playlist), readPlaylist(media));
  }

  struct Case {
    const char* name;
    std::string body;
    Expectation expectation;
    DownloadError expected;
  };
  // The first row keeps a variant from leading to yet another master. The last shows that the
  // media parser's own error is passed on, not replaced by invalidPlaylist.
  const std::vector<Case> cases{
      {"a master where a media playlist must stand", master, Expectation::mediaOnly, DownloadError::invalidPlaylist},
      {"a master without a usable variant", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", Expectation::masterOrMedia,
       DownloadError::invalidPlaylist},
      {"bytes that are not UTF-8", "#EXTM3U\n\xFF\n", Expectation::masterOrMedia, DownloadError::invalidPlaylist},
      {"a media playlist's own refusal", "#EXTM3U\n#EXT-X-ENDLIST\n", Expectation::mediaOnly,
       DownloadError::noSegments},
  };
  for (const auto& [name, body, expectation, expected] : cases) {
    const auto result = readPlaylist(bytes(body), base, expectation);
    ASSERT_TRUE(std::holds_alternative<DownloadError>(result)) << name;
    EXPECT_EQ(std::get<DownloadError>(result), expected) << name;
  }
}

// Tag lines that wait for an address must not each scan the rest of the
// text (here some eighty thousand million line visits), nor each take a copy
// of one long address.
TEST(M3U8PlaylistReaderTest, MastersOfManyTagsWithoutAddressesAreReadInOnePass) {
  const std::size_t tags = 200'000;
  std::string master = "#EXTM3U\n";
  for (std::size_t i = 0; i < tags; ++i) master += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(i % 1000) + "\n";
  // These bare comment lines stand between the tags and the one address, so every tag is still
  // waiting when it arrives.
  for (std::size_t i = 0; i < 2 * tags; ++i) master += "#\n";
  const auto variants = parseVariants(master + "shared.m3u8\n", base);
  // All waiting tags share the single address that follows, giving one variant per tag.
  ASSERT_EQ(variants.size(), tags);
  EXPECT_EQ(variants.back().url.lastPathComponent(), "shared.m3u8");
  EXPECT_EQ(variants[999].bandwidth, 999);
  // The overload that takes text must agree with choosing from the parsed list, including the tie
  // rule: bandwidth 999 occurs 200 times here.
  EXPECT_EQ(bestVariant(variants), bestVariant(master + "shared.m3u8\n", base));

  const std::string longAddress = "https://media.example/" + std::string(1 << 20, 'v') + ".m3u8";
  // The address is about a megabyte, so a list with one copy per tag would need some 200
  // gigabytes. The text overload is used because it has to keep only the best variant.
  const auto best = bestVariant(master + longAddress + "\n", base);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->bandwidth, 999);
  EXPECT_EQ(best->url.absoluteString(), longAddress);
  // Without a closing address no tag becomes a variant, so there is nothing to choose.
  EXPECT_FALSE(bestVariant(master, base));
}
