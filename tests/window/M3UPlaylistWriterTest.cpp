/*
 * Checks the text written for saved links, and that the parser reads the same links back from it.
 * One fixture serves both sides: its text is compared byte for byte, and it is also exported to a
 * temporary file and imported again. The exporter runs on a manual scheduler, so a test must call
 * runPending before it looks at the result or reads the file. A parameterized test repeats the
 * round trip for local paths that are easily misread.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Url.h"
#include "playback/PlaylistParser.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"
#include "window/localm3u/LocalM3UExporter.h"
#include "window/localm3u/M3UPlaylistWriter.h"

namespace {

// Both helpers dereference without a check, so they are only for text that is known to give an
// address.
Url url(const char* text) { return *Url::parse(text); }
Url file(const std::string& path) { return *Url::fromFilePath(path); }

// The parameters run country, then group, but the entry is filled group first. Both are optional
// strings, so the compiler would not notice a swap.
PlaylistEntry entry(std::string name, Url address, std::optional<Url> logo = std::nullopt,
                    std::optional<std::string> country = std::nullopt, std::optional<std::string> group = std::nullopt) {
  return {Uuid::random(), std::move(name), std::move(address), std::move(logo), std::move(group), std::move(country)};
}

// Saved links as users make them: quotes, line breaks, commas, an empty and
// an absent group, a file logo, and local files whose paths hold a space, a
// line break and bytes that are not UTF-8.
std::vector<PlaylistEntry> fixture() {
  // The order matters: the round trip test changes its expected entries by index, and fixtureText
  // lists them in this order. "\xE9" stands alone as a byte, which is not valid UTF-8.
  return {
      entry("Canal \"Uno\"", url("https://tv.example/live/uno.m3u8"), url("https://tv.example/logos/uno.png"), "TR",
            "News, Sport"),
      entry("Two\r\nLines", url("http://tv.example/a%20b.m3u8?token=1"), std::nullopt, std::nullopt, ""),
      entry("Plain", url("http://tv.example/plain")),
      entry("Late\rNight", url("http://tv.example/late.m3u8"), std::nullopt, "US", "Films\nand \"TV\""),
      entry("My Clip", file("/home/user/My Clip.mp4"), file("/home/user/logo 1.png")),
      entry("Broken", file("/home/user/new\nline.mp4")),
      entry("Çay, Türkçe", file("/home/user/caf\xE9.mp4"), std::nullopt, "DE"),
  };
}

// Each entry is an #EXTINF line and an address line, with the name both as tvg-name and after the
// comma. An absent attribute is left out, while an empty group is still written as group-title="".
// "Two\r\nLines" gets two spaces, one for each character replaced. Only the local paths with a
// line break or a byte that is not UTF-8 are written as file addresses.
const char* const fixtureText =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-name=\"Canal 'Uno'\" tvg-logo=\"https://tv.example/logos/uno.png\" tvg-country=\"TR\" "
    "group-title=\"News, Sport\",Canal 'Uno'\n"
    "https://tv.example/live/uno.m3u8\n"
    "#EXTINF:-1 tvg-name=\"Two  Lines\" group-title=\"\",Two  Lines\n"
    "http://tv.example/a%20b.m3u8?token=1\n"
    "#EXTINF:-1 tvg-name=\"Plain\",Plain\n"
    "http://tv.example/plain\n"
    "#EXTINF:-1 tvg-name=\"Late Night\" tvg-country=\"US\" group-title=\"Films and 'TV'\",Late Night\n"
    "http://tv.example/late.m3u8\n"
    "#EXTINF:-1 tvg-name=\"My Clip\" tvg-logo=\"file:///home/user/logo%201.png\",My Clip\n"
    "/home/user/My Clip.mp4\n"
    "#EXTINF:-1 tvg-name=\"Broken\",Broken\n"
    "file:///home/user/new%0Aline.mp4\n"
    "#EXTINF:-1 tvg-name=\"Çay, Türkçe\" tvg-country=\"DE\",Çay, Türkçe\n"
    "file:///home/user/caf%E9.mp4\n";

}  // namespace

TEST(M3UPlaylistWriterTest, WritesTheFixtureByteForByte) {
  EXPECT_EQ(M3UPlaylistWriter::playlistText(fixture()), fixtureText);
}

TEST(M3UPlaylistWriterTest, AnEmptyListIsTheHeaderLine) {
  EXPECT_EQ(M3UPlaylistWriter::playlistText({}), "#EXTM3U\n");
}

TEST(M3UPlaylistWriterTest, Escaping) {
  // Replacement goes character by character, so "\r\n" gives two spaces and not one. In the last
  // case the literal is split after "\xFF" because the "b" would otherwise be read as another
  // hexadecimal digit.
  const struct {
    const char* name;
    const char* value;
    const char* written;
  } cases[] = {
      {"plain", "Canal Uno", "Canal Uno"},
      {"quotes become apostrophes", "\"A\" 'B'", "'A' 'B'"},
      {"carriage return and line feed each become a space", "a\r\nb\rc\nd", "a  b c d"},
      {"commas, equals signs and non-ASCII stay", "x=1, ä — 日本", "x=1, ä — 日本"},
      {"every other line separator becomes a space", "a\vb\fc\u0085d\u2028e\u2029f", "a b c d e f"},
      {"a tab stays", "a\tb", "a\tb"},
      {"malformed UTF-8 becomes U+FFFD", "a\xFF" "b", "a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(M3UPlaylistWriter::escaped(c.value), c.written) << c.name;
}

TEST(M3UPlaylistWriterTest, AddressLines) {
  // A local path is written plainly unless that would break the line or the file's encoding; then
  // it becomes a percent-escaped file address. U+2028 is the three UTF-8 bytes E2 80 A8, hence
  // "%E2%80%A8". In a remote address an escaped line feed, "%0A", is already harmless to the line
  // and stays.
  const struct {
    const char* name;
    Url address;
    const char* line;
  } cases[] = {
      {"a remote address keeps its escapes", url("https://tv.example/a%20b%22c.m3u8?q=%0A"),
       "https://tv.example/a%20b%22c.m3u8?q=%0A"},
      {"a local file is its plain path", file("/srv/Clips/Ünïcode \"q\".mp4"), "/srv/Clips/Ünïcode \"q\".mp4"},
      {"a path with a carriage return stays one line", file("/tmp/a\rb.mp4"), "file:///tmp/a%0Db.mp4"},
      {"a path with a line separator stays one line", file("/tmp/a\u2028b.mp4"), "file:///tmp/a%E2%80%A8b.mp4"},
      {"a path that is not UTF-8 keeps the file UTF-8", file("/tmp/\xE9t\xE9.mp4"), "file:///tmp/%E9t%E9.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(M3UPlaylistWriter::addressLine(c.address), c.line) << c.name;
}

// What the reader gives back for an entry: what was saved, except where the
// writing changes a character on purpose (quotes, line breaks) and an empty
// group, which the reader does not keep.
TEST(M3UPlaylistWriterTest, AnExportedFileImportsAsTheSameList) {
  TemporaryDirectory folder;
  const auto playlist = folder / "Saved.m3u";
  ManualScheduler scheduler;
  LocalM3UExporter exporter(scheduler);
  // Declared outside the callback, which fills it by reference. It stays empty until the export
  // reports back, so the assertion after runPending also catches an export that never finished.
  std::optional<LocalM3UExporter::Result> result;
  const std::vector<PlaylistEntry> saved = fixture();
  exporter.exportEntries(saved, playlist, [&](LocalM3UExporter::Result r) { result = std::move(r); });
  scheduler.runPending();
  ASSERT_TRUE(result && result->toastMessage);

  const std::vector<PlaylistEntry> imported = PlaylistParser::parse(readFile(playlist), file(playlist.string()));
  // The expected list starts as a copy of what was saved, and only the fields that writing or
  // reading alters are replaced. The indices are positions in fixture(), so a new entry there
  // should go at the end or these must move with it.
  std::vector<PlaylistEntry> expected = saved;
  expected[0].name = "Canal 'Uno'";
  expected[1].name = "Two  Lines";
  expected[1].groupTitle.reset();
  expected[3].name = "Late Night";
  expected[3].groupTitle = "Films and 'TV'";
  // The loop below indexes both lists, so a different length has to end the test here.
  ASSERT_EQ(imported.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    // The fields are compared one by one because the ids cannot match: entry() draws a random one,
    // and the written lines do not carry it.
    EXPECT_EQ(imported[i].name, expected[i].name);
    EXPECT_EQ(imported[i].url, expected[i].url) << imported[i].url.absoluteString();
    EXPECT_EQ(imported[i].logoURL, expected[i].logoURL);
    EXPECT_EQ(imported[i].groupTitle, expected[i].groupTitle);
    EXPECT_EQ(imported[i].countryCode, expected[i].countryCode);
  }
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and must be unique within the suite.
struct LocalPathCase {
  const char* name;
  const char* path;
};

// GoogleTest finds this by argument type and prints the readable name in place of the struct's raw
// bytes.
void PrintTo(const LocalPathCase& c, std::ostream* out) { *out << c.name; }

class M3UPlaylistWriterLocalPathTest : public ::testing::TestWithParam<LocalPathCase> {};

// Whatever a local path holds, the exported line imports as the same address,
// and the entries after it keep theirs.
TEST_P(M3UPlaylistWriterLocalPathTest, AnExportedLocalFileImportsAsTheSameAddress) {
  TemporaryDirectory folder;
  const auto playlist = folder / "Saved.m3u";
  ManualScheduler scheduler;
  LocalM3UExporter exporter(scheduler);
  // The second entry is the control: if the local path spilled over into another line or swallowed
  // one, the count or the second address would be wrong.
  const std::vector<PlaylistEntry> saved = {entry("Local", file(GetParam().path)),
                                            entry("Next", url("https://tv.example/next.m3u8"))};
  std::optional<LocalM3UExporter::Result> result;
  exporter.exportEntries(saved, playlist, [&](LocalM3UExporter::Result r) { result = std::move(r); });
  scheduler.runPending();
  ASSERT_TRUE(result && result->toastMessage);

  const std::vector<PlaylistEntry> imported = PlaylistParser::parse(readFile(playlist), file(playlist.string()));
  // The exported text is added to the failure output, since a wrong count is best explained by the
  // lines themselves.
  ASSERT_EQ(imported.size(), saved.size()) << readFile(playlist);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(imported[i].url, saved[i].url) << imported[i].url.absoluteString();
  }
}

// Each path holds something an address or line reader could take for syntax. In an address "#" and
// "?" would start a fragment or a query, "%41" would decode to "A", and a lone "%" is an
// incomplete escape; blanks at the end could be trimmed away with the line's end.
INSTANTIATE_TEST_SUITE_P(
    Paths, M3UPlaylistWriterLocalPathTest,
    ::testing::Values(LocalPathCase{"plain", "/home/user/My Clip.mp4"},
                      LocalPathCase{"number_sign", "/home/user/Episode #1.mp4"},
                      LocalPathCase{"question_mark", "/home/user/Why?.mp4"},
                      LocalPathCase{"literal_escape", "/home/user/%41%20b.mp4"},
                      LocalPathCase{"lone_percent", "/home/user/100%.mp4"},
                      LocalPathCase{"trailing_space", "/home/user/clip.mp4 "},
                      LocalPathCase{"tab", "/home/user/a\tb.mp4"},
                      LocalPathCase{"trailing_tab", "/home/user/clip.mp4\t"},
                      LocalPathCase{"trailing_no_break_space", "/home/user/clip.mp4\u00A0"},
                      LocalPathCase{"line_feed", "/home/user/a\nb.mp4"},
                      LocalPathCase{"line_separator", "/home/user/a\u2028b.mp4"},
                      LocalPathCase{"not_utf8", "/home/user/caf\xE9.mp4"},
                      LocalPathCase{"brackets_and_quotes", "/home/user/[a] {b} \"c\" <d>.mp4"},
                      LocalPathCase{"non_ascii", "/home/user/Türkçe 日本.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });
