/*
 * Feeds playlist text to the parser and checks the entries that come out. The parser goes line by
 * line: an #EXTINF line sets pending values, other tags pass without effect, and the next usable
 * address line takes those values and makes an entry. The tests follow this path through naming,
 * country choice, address resolution and line endings, then turn to damaged or huge input. The
 * last ones require that parsing in parallel pieces gives the serial result and that memory use
 * does not grow with blank lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "playback/PlaylistParser.h"
#include "support/AddressSpaceLimit.h"

namespace {

const Url& listAddress() {
  static const Url url = *Url::parse("http://lists.example.com/lists/tv.m3u");
  return url;
}

std::vector<PlaylistEntry> parse(std::string_view text) { return PlaylistParser::parse(text, listAddress()); }

std::optional<std::string> logoText(const PlaylistEntry& entry) {
  if (!entry.logoURL) return std::nullopt;
  return entry.logoURL->absoluteString();
}

}  // namespace

TEST(PlaylistParserTest, ReadsAnExtendedListWithAllAttributes) {
  const auto entries = parse(
      "#EXTM3U\n"
      "#EXTINF:-1 tvg-id=\"CanalUno.es\" tvg-name=\"Uno\" tvg-logo=\"https://logos.example.com/uno.png\" "
      "group-title=\"News\" tvg-country=\"ES\",Canal Uno\n"
      "http://streams.example.com/uno/index.m3u8\n");
  ASSERT_EQ(entries.size(), 1u);
  const auto& entry = entries[0];
  EXPECT_EQ(entry.name, "Canal Uno");
  EXPECT_EQ(entry.url.absoluteString(), "http://streams.example.com/uno/index.m3u8");
  EXPECT_EQ(logoText(entry), "https://logos.example.com/uno.png");
  EXPECT_EQ(entry.groupTitle, "News");
  EXPECT_EQ(entry.countryCode, "ES");
}

// Without a usable name in the tags, the last part of the path is taken with its percent escapes
// decoded, then the host, then the fixed word "Stream". "mailto:" has neither path nor host and so
// reaches the last step.
TEST(PlaylistParserTest, AListWithoutTagsNamesEachAddressByFileNameHostOrStream) {
  const auto entries = parse(
      "http://a.example.com/live/Canal%20Uno.m3u8\n"
      "http://b.example.com/\n"
      "http://c.example.com\n"
      "mailto:\n");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "Canal Uno.m3u8");
  EXPECT_EQ(entries[1].name, "b.example.com") << "the root path is no file name";
  EXPECT_EQ(entries[2].name, "c.example.com");
  EXPECT_EQ(entries[3].name, "Stream");
  for (const auto& entry : entries) {
    EXPECT_FALSE(entry.logoURL);
    EXPECT_FALSE(entry.groupTitle);
    EXPECT_FALSE(entry.countryCode);
  }
}

// Blank text counts as missing at both steps: after trimming, an empty title gives way to
// tvg-name, and an empty tvg-name gives way to the file name. Attribute keys match in either
// letter case, but a value counts only in double quotes, so the single-quoted and bare forms end
// at index.m3u8.
TEST(PlaylistParserTest, TheNameComesFromTheTextAfterTheCommaElseTvgName) {
  struct Case {
    const char* info;
    const char* expected;
  } cases[] = {
      {"#EXTINF:-1 tvg-name=\"Uno\",Canal Uno", "Canal Uno"},
      {"#EXTINF:-1 tvg-name=\"Uno\",", "Uno"},
      {"#EXTINF:-1 tvg-name=\"Uno\"", "Uno"},
      {"#EXTINF:-1 tvg-name=\"Uno\",  \t ", "Uno"},
      {"#EXTINF:-1,", "index.m3u8"},
      {"#EXTINF:-1 TVG-NAME=\"Upper\"", "Upper"},
      {"#EXTINF:-1 tvg-name='Single'", "index.m3u8"},
      {"#EXTINF:-1 tvg-name=Bare", "index.m3u8"},
      {"#EXTINF:-1 tvg-name=\"  \",", "index.m3u8"},
      {"#EXTINF:-1,\tSpaced Name  ", "Spaced Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    const auto entries = parse(std::string(c.info) + "\nhttp://h.example.com/x/index.m3u8\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, c.expected);
  }
}

TEST(PlaylistParserTest, ACommaInsideAQuotedValueDoesNotStartTheName) {
  const auto entries = parse(
      "#EXTINF:-1 group-title=\"News, Sport\" tvg-name=\"Uno, Dos\",Canal Uno\n"
      "http://h.example.com/1.m3u8\n"
      "#EXTINF:-1 group-title=\"News, Sport\"\n"
      "http://h.example.com/2.m3u8\n"
      "#EXTINF:-1 tvg-name=\"Unclosed, quote\n"
      "http://h.example.com/3.m3u8\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Canal Uno");
  EXPECT_EQ(entries[0].groupTitle, "News, Sport");
  // The line's only comma lies inside the quotes, so there is no title and the file name is used.
  EXPECT_EQ(entries[1].name, "2.m3u8");
  EXPECT_EQ(entries[1].groupTitle, "News, Sport");
  EXPECT_EQ(entries[2].name, "quote") << "quotes that never close fall back to the first comma";
}

TEST(PlaylistParserTest, CountryComesFromTvgCountryThenCountryThenTvgID) {
  struct Case {
    const char* attributes;
    std::optional<std::string> expected;
  } cases[] = {
      {"tvg-country=\"tr;de\"", "TR"},
      {"tvg-country=\"us, ca\"", "US"},
      {"tvg-country=\" de \"", "DE"},
      {"tvg-country=\"TUR\" country=\"fr\" tvg-id=\"Kanal.tr\"", "TR"},
      {"tvg-country=\"TUR\"", std::nullopt},
      {"country=\"fr\"", "FR"},
      {"tvg-id=\"Channel.us\"", "US"},
      {"tvg-id=\"Channel.us@HD\"", "US"},
      {"tvg-id=\"tr\"", "TR"},
      {"tvg-id=\"abc\"", std::nullopt},
      {"tvg-id=\"@@@\"", std::nullopt},
      {"tvg-id=\"Channel.de.\"", "DE"},
      {"tvg-id=\"@Channel.it@x.fr\"", "IT"},
      {"tvg-country=\"çş\"", "çş"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const auto entries =
        parse(std::string("#EXTINF:-1 ") + c.attributes + ",Name\nhttp://h.example.com/a.m3u8\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].countryCode, c.expected);
  }
}

// An #EXTINF line replaces the pending values as a whole instead of adding to them. The two tag
// lines after it neither clear nor change them, so the group stays "B" despite #EXTGRP. The
// address with a space in its host makes no entry and uses nothing up, which leaves "Second" for
// the next valid address.
TEST(PlaylistParserTest, PendingValuesFollowTheRulesOfTheLineOrder) {
  const auto entries = parse(
      "#EXTINF:-1 tvg-logo=\"http://l.example.com/a.png\" group-title=\"A\",First\n"
      "#EXTINF:-1 group-title=\"B\",Second\n"
      "#EXTVLCOPT:http-user-agent=Something\n"
      "#EXTGRP:Ignored\n"
      "http://bad host/\n"
      "http://h.example.com/second.m3u8\n"
      "http://h.example.com/third.m3u8\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Second");
  EXPECT_EQ(entries[0].groupTitle, "B");
  EXPECT_FALSE(entries[0].logoURL) << "a second #EXTINF line clears the first one's logo";
  EXPECT_EQ(entries[1].name, "third.m3u8");
  EXPECT_FALSE(entries[1].groupTitle) << "values are used up by one address line";
}

TEST(PlaylistParserTest, RelativeAddressesResolveAgainstTheList) {
  // The list's own file name is dropped first, so relative paths start from /lists/. A leading
  // slash starts at the host's root, and ".." climbs one folder from /lists/ to the root.
  const auto entries = parse("ch1/index.m3u8\n/root/x.ts\n../up.m3u8\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].url.absoluteString(), "http://lists.example.com/lists/ch1/index.m3u8");
  EXPECT_EQ(entries[1].url.absoluteString(), "http://lists.example.com/root/x.ts");
  EXPECT_EQ(entries[2].url.absoluteString(), "http://lists.example.com/up.m3u8");
}

TEST(PlaylistParserTest, LineEndingsByteOrderMarkAndSeparatorsAllReadTheSame) {
  // The third text opens with a UTF-8 byte-order mark and ends its lines with a lone carriage
  // return, U+2028 (E2 80 A8) and U+0085 (C2 85). The last two texts also end without a line
  // break, so the final address must count without one.
  const std::string lines[] = {
      "#EXTM3U\n#EXTINF:-1,One\nhttp://h.example.com/1\n#EXTINF:-1,Two\nhttp://h.example.com/2\n",
      "#EXTM3U\r\n#EXTINF:-1,One\r\nhttp://h.example.com/1\r\n#EXTINF:-1,Two\r\nhttp://h.example.com/2\r\n",
      "\xEF\xBB\xBF#EXTINF:-1,One\rhttp://h.example.com/1\xE2\x80\xA8#EXTINF:-1,Two\xC2\x85http://h.example.com/2",
      "   #EXTINF:-1,One  \n\t http://h.example.com/1 \n\n\n#EXTINF:-1,Two\nhttp://h.example.com/2",
  };
  for (const auto& text : lines) {
    SCOPED_TRACE(text);
    const auto entries = parse(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "One");
    EXPECT_EQ(entries[0].url.absoluteString(), "http://h.example.com/1");
    EXPECT_EQ(entries[1].name, "Two");
  }
}

TEST(PlaylistParserTest, AddressesWithCharactersAUrlCannotHoldAreEncoded) {
  const auto entries = parse("#EXTINF:-1,Thai\nhttp://h.example.com/Transcoder/มายาHD.stream/playlist.m3u8\n");
  ASSERT_EQ(entries.size(), 1u);
  // Every UTF-8 byte of the four Thai letters becomes one escape, three per letter, while the
  // ASCII "HD" next to them stays as it is.
  EXPECT_EQ(entries[0].url.absoluteString(),
            "http://h.example.com/Transcoder/%E0%B8%A1%E0%B8%B2%E0%B8%A2%E0%B8%B2HD.stream/playlist.m3u8");
}

// The address alone does not determine the id, so even identical lines remain separate entries.
TEST(PlaylistParserTest, EveryEntryGetsAFreshId) {
  const auto entries = parse("http://h.example.com/a\nhttp://h.example.com/a\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].id, entries[1].id);
}

TEST(PlaylistParserTest, HostileInputNeverCrashesOrHangs) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated. The result is
  // ignored: getting through the call is the test.
  std::mt19937 random(7);
  std::string noise(1 << 20, '\0');
  for (auto& byte : noise) byte = static_cast<char>(random());
  parse(noise);

  const char withNul[] = "#EXTINF:-1,Na\0me\nhttp://h.example.com/a\0b\nhttp://h.example.com/ok\n";
  // The explicit length keeps the inner NUL characters, where a plain C string would end at the
  // first one. Subtracting 1 drops only the terminator.
  const auto nulEntries = parse(std::string_view(withNul, sizeof withNul - 1));
  ASSERT_FALSE(nulEntries.empty());
  EXPECT_EQ(nulEntries.back().url.absoluteString(), "http://h.example.com/ok");
  // Whether the address with the NUL is encoded or skipped is left open; no entry may carry a raw
  // NUL.
  for (const auto& entry : nulEntries) EXPECT_EQ(entry.url.absoluteString().find('\0'), std::string::npos);

  EXPECT_TRUE(parse(std::string(1'000'000, '\n')).empty());

  std::string longLine = "http://h.example.com/";
  longLine.append(100u << 20, 'a');
  const auto longEntries = parse(longLine);
  ASSERT_EQ(longEntries.size(), 1u);

  std::string longInfo = "#EXTINF:-1 tvg-name=\"";
  // About 21 million quotes, an odd number with the opening one, so the last never closes. A scan
  // that searched the rest of the line again from each quote would take quadratic time here.
  longInfo.append(20u << 20, '"');
  longInfo += "\nhttp://h.example.com/x\n";
  EXPECT_EQ(parse(longInfo).size(), 1u);

  // Two lines can give at most two entries; what the parser makes of the invalid bytes is not
  // fixed.
  EXPECT_TRUE(parse("\xFF\xFE\xFD\n\xC3\n").size() <= 2u);
}

TEST(PlaylistParserTest, ALargeListReadsTheSameInParallelPieces) {
  // Several megabytes so that the list is cut, with lines that carry state
  // across other lines (tags between #EXTINF and its address, an #EXTINF
  // without address, bare addresses) all through it.
  std::string text = "\xEF\xBB\xBF#EXTM3U\r\n";
  for (int i = 0; i < 60000; ++i) {
    const std::string number = std::to_string(i);
    switch (i % 5) {
      case 0:
        text += "#EXTINF:-1 tvg-id=\"Ch" + number + ".tr\" group-title=\"News, Sport\",Channel " + number +
                "\r\n#EXTVLCOPT:http-referrer=x\r\nhttp://h.example.com/" + number + ".m3u8\r\n";
        break;
      case 1:
        text += "#EXTINF:-1 tvg-logo=\"logos/" + number + ".png\",Relative " + number + "\nch/" + number + "\n";
        break;
      case 2:
        // No address follows, so these values stay pending until the bare address that the next
        // round writes.
        text += "#EXTINF:-1,Dangling " + number + "\n";
        break;
      case 3:
        text += "http://bare.example.com/" + number + "/\n";
        break;
      default:
        // The title after the comma is empty, so tvg-name has to supply the name, and the spaces
        // around the address must be trimmed.
        text += "#EXTINF:-1 tvg-name=\"Tvg " + number + "\",\n  https://h.example.com/a%20b/" + number + "  \n";
    }
  }
  // Guards the test itself: a text too short to be cut would make the comparison below
  // meaningless.
  ASSERT_GT(text.size(), 3u << 20);

  const auto serial = PlaylistParser::parse(text, listAddress(), 1);
  const auto parallel = PlaylistParser::parse(text, listAddress(), 8);
  ASSERT_EQ(serial.size(), parallel.size());
  // Each of the five kinds of line occurs 12,000 times and the dangling one yields no entry of its
  // own: 60,000 - 12,000 = 48,000.
  EXPECT_EQ(serial.size(), 48000u);
  for (std::size_t i = 0; i < serial.size(); ++i) {
    SCOPED_TRACE(i);
    PlaylistEntry expected = serial[i];
    // Ids are fresh in each run, so the other run's id is copied over before comparing; the
    // remaining fields must match.
    expected.id = parallel[i].id;
    ASSERT_EQ(parallel[i], expected);
  }
  EXPECT_EQ(serial[1].name, "Relative 1");
  EXPECT_EQ(logoText(serial[1]), "http://lists.example.com/lists/logos/1.png");
  // Index 2 comes from rounds 2 and 3 together: the name from the dangling line, the address from
  // the bare one. If a cut fell between such lines, the parallel run would still have to join
  // them.
  EXPECT_EQ(serial[2].name, "Dangling 2") << "an #EXTINF without address names the next bare address";
  EXPECT_EQ(serial[2].url.absoluteString(), "http://bare.example.com/3/");
}

#if !defined(__SANITIZE_ADDRESS__)
// Left out under AddressSanitizer, whose own reservations would not fit in the limit.
TEST(PlaylistParserTest, LinesThatHoldNoAddressReserveNoRoomForEntries) {
  // In a child with a modest address space: room for a hundred megabytes of
  // line feeds, not for an entry per line.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text has over 104 million lines, so 1 GiB allows only about ten bytes for each. Reserving
  // entries by line count would fail here, and the child would not exit with 0.
  EXPECT_EXIT(
      {
        limitAddressSpace(1024u * 1024 * 1024);
        const std::string text = "#EXTM3U\n" + std::string(std::size_t{100} << 20, '\n') + "# the end\n";
        const auto entries = PlaylistParser::parse(text, *Url::parse("http://h.example.com/"));
        std::_Exit(entries.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
#endif
