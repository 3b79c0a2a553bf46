/*
 * Checks how a response is recognised as an HLS playlist and sorted into master, variant or
 * unknown, and how the resulting stream record behaves as a value. The detector gets an address,
 * an optional content type and optional body text, and a table of named cases runs through one
 * parameterised test. The stream tests then cover the conversion between types and their raw
 * texts, the hash, and equality field by field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/DetectedStream.h"
#include "V3E8Vadazoz/engine/HLSDetector.h"

namespace {

using Type = DetectedStream::StreamType;

// Dereferences the parse result without a check, so the text given here has to be a valid address.
Url url(const std::string& text) { return *Url::parse(text); }

// One row of the table. An empty content type or text means that the detector isn't told it, which
// differs from passing an empty string.
struct InspectCase {
  // Becomes the suffix of the generated test's name, so it has to be unique in the table and made
  // of letters and digits.
  const char* name;
  std::string address;
  std::optional<std::string> contentType;
  std::optional<std::string> text;
  HLSDetector::Result expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name when a case fails,
// instead of a dump of the struct's bytes.
void PrintTo(const InspectCase& c, std::ostream* out) { *out << c.name; }

class HLSDetectorInspectTest : public testing::TestWithParam<InspectCase> {};

TEST_P(HLSDetectorInspectTest, ClassifiesByAddressContentTypeAndText) {
  const InspectCase& c = GetParam();
  EXPECT_EQ(HLSDetector::inspect(url(c.address), c.contentType, c.text), c.expected);
}

// In these constants the flag says whether the response is HLS at all, and the type says which
// kind. An unknown type with a true flag is a normal result: the address or header was enough to
// recognise a playlist, but no tag told its kind.
constexpr HLSDetector::Result notHLS{false, Type::unknown};
constexpr HLSDetector::Result unknownHLS{true, Type::unknown};
constexpr HLSDetector::Result master{true, Type::master};
constexpr HLSDetector::Result variant{true, Type::variant};

// The cases come in three groups: address, content type, then text. The extension counts only
// where the address ends or a query or fragment follows, so "a.m3u8x" fails while "a.m3u8x/b.m3u8"
// passes on its second occurrence. Text makes a response HLS by itself only if the header tag
// comes first after blanks. With "junk" before it the result is not HLS, yet the same stream tag
// gives master once the address has already qualified. Master tags win over segment tags even when
// they come later.
INSTANTIATE_TEST_SUITE_P(
    Cases, HLSDetectorInspectTest,
    testing::Values(
        InspectCase{"EndsInExtension", "https://cdn.example.com/live/index.m3u8", {}, {}, unknownHLS},
        InspectCase{"UpperCaseExtension", "https://cdn.example.com/LIVE.M3U8", {}, {}, unknownHLS},
        InspectCase{"ExtensionThenQuery", "https://cdn.example.com/a.m3u8?token=1", {}, {}, unknownHLS},
        InspectCase{"ExtensionThenFragment", "https://cdn.example.com/a.m3u8#t=3", {}, {}, unknownHLS},
        InspectCase{"ExtensionInTheQuery", "https://example.com/play?src=x.m3u8", {}, {}, unknownHLS},
        InspectCase{"SecondOccurrenceCounts", "https://example.com/a.m3u8x/b.m3u8", {}, {}, unknownHLS},
        InspectCase{"ExtensionThenLetter", "https://cdn.example.com/a.m3u8x", {}, {}, notHLS},
        InspectCase{"ExtensionThenSlash", "https://cdn.example.com/a.m3u8/seg.ts", {}, {}, notHLS},
        InspectCase{"PlainM3U", "https://cdn.example.com/list.m3u", {}, {}, notHLS},
        InspectCase{"ContentTypeMixedCaseWithCharset", "https://example.com/pl",
                    "APPLICATION/X-MPEGURL; charset=utf-8", {}, unknownHLS},
        InspectCase{"AppleContentType", "https://example.com/pl", "application/vnd.apple.mpegurl", {}, unknownHLS},
        InspectCase{"AudioContentType", "https://example.com/pl", "audio/mpegurl", {}, unknownHLS},
        InspectCase{"AudioXContentType", "https://example.com/pl", "Audio/X-MpegURL", {}, unknownHLS},
        InspectCase{"TransportStreamContentType", "https://example.com/seg.ts", "video/mp2t", {}, notHLS},
        InspectCase{"TextAfterBlankLines", "https://example.com/pl", {}, "\n\n \t#EXTM3U\n#EXTINF:4,\na.ts",
                    variant},
        InspectCase{"TextTagIsCaseSensitive", "https://example.com/pl", {}, "#extm3u\n#EXTINF:4,", notHLS},
        InspectCase{"HeaderNotFirstAndNothingElse", "https://example.com/pl", "text/plain",
                    "junk\n#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1", notHLS},
        InspectCase{"TagsDecideWhenTheAddressMadeItHLS", "https://example.com/a.m3u8", {},
                    "junk\n#EXT-X-STREAM-INF:BANDWIDTH=1", master},
        InspectCase{"MasterBeforeVariant", "https://example.com/pl", {},
                    "#EXTM3U\n#EXTINF:4,\n#EXT-X-STREAM-INF:BANDWIDTH=1", master},
        InspectCase{"MediaTagIsMaster", "https://example.com/pl", {}, "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO", master},
        InspectCase{"MediaTagNeedsItsColon", "https://example.com/pl", {}, "#EXTM3U\n#EXT-X-MEDIA", unknownHLS},
        InspectCase{"TargetDurationIsVariant", "https://example.com/pl", {}, "#EXTM3U\n#EXT-X-TARGETDURATION:6",
                    variant},
        InspectCase{"SegmentTagNeedsItsColon", "https://example.com/pl", {}, "#EXTM3U\n#EXTINF", unknownHLS},
        InspectCase{"HeaderAlone", "https://example.com/pl", {}, "  #EXTM3U  \n", unknownHLS},
        InspectCase{"OrdinaryPage", "https://example.com/watch?v=1", "text/html", "<html>", notHLS}),
    [](const testing::TestParamInfo<InspectCase>& info) { return std::string(info.param.name); });

TEST(DetectedStreamTest, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(DetectedStream::rawValue(Type::master), "master");
  EXPECT_EQ(DetectedStream::rawValue(Type::variant), "variant");
  EXPECT_EQ(DetectedStream::rawValue(Type::unknown), "unknown");
  for (const Type type : {Type::master, Type::variant, Type::unknown}) {
    EXPECT_EQ(DetectedStream::streamType(DetectedStream::rawValue(type)), type);
    // The hash has to go through the raw text and not the enum's number, so a type and its text
    // hash alike.
    EXPECT_EQ(std::hash<Type>{}(type), std::hash<std::string_view>{}(DetectedStream::rawValue(type)));
  }
  // A near match is refused and not mapped to unknown: other case, a trailing space and the empty
  // string all give no type.
  for (const char* other : {"Master", "VARIANT", "unknown ", "", "live"}) {
    EXPECT_EQ(DetectedStream::streamType(other), std::nullopt) << other;
  }
}

TEST(DetectedStreamTest, EqualityComparesEveryField) {
  const DetectedStream base{.id = Uuid::random(),
                            .url = url("https://example.com/a.m3u8"),
                            .type = Type::unknown,
                            .detectedAt = std::chrono::system_clock::time_point(std::chrono::seconds(5)),
                            .displayName = "Live",
                            .resolution = std::nullopt,
                            .bandwidth = std::nullopt,
                            .codecs = std::nullopt,
                            .frameRate = std::nullopt};
  EXPECT_EQ(base, base);
  // Each entry alters one field, in the order of the initialiser above, so the index in a failure
  // message names the field. Bandwidth 0 and empty codecs are set on purpose: a present but empty
  // value must not equal an absent one. A new field in the struct needs an entry here too.
  const std::vector<std::function<void(DetectedStream&)>> changes{
      [](DetectedStream& s) { s.id = Uuid::random(); },
      [](DetectedStream& s) { s.url = url("https://example.com/b.m3u8"); },
      [](DetectedStream& s) { s.type = Type::master; },
      [](DetectedStream& s) { s.detectedAt += std::chrono::seconds(1); },
      [](DetectedStream& s) { s.displayName.reset(); },
      [](DetectedStream& s) { s.resolution = "1280x720"; },
      [](DetectedStream& s) { s.bandwidth = 0; },
      [](DetectedStream& s) { s.codecs = ""; },
      [](DetectedStream& s) { s.frameRate = 25.0; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A fresh copy for each change keeps the differences from adding up, so a field missing from
    // the comparison can't hide behind an earlier one.
    DetectedStream changed = base;
    changes[i](changed);
    EXPECT_NE(changed, base) << "field " << i;
  }
}

}  // namespace
