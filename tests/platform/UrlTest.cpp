#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <libsoup/soup.h>

#include "platform/GLibPtr.h"
#include "platform/Url.h"

using namespace std::string_literals;

namespace {

constexpr auto none = std::nullopt;

// What a parsed text reads as; `absolute` absent means the text is refused.
struct ParseCase {
  const char* name;
  std::string text;
  std::optional<std::string> absolute;
  std::string scheme = {};
  std::optional<std::string> host = {};
  std::optional<int> port = {};
  std::string path = {};
  std::optional<std::string> query = {};
  std::optional<std::string> fragment = {};
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class UrlParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParseTest, ReadsTextAsPlatformRules) {
  const auto& c = GetParam();
  const auto url = Url::parse(c.text);
  ASSERT_EQ(url.has_value(), c.absolute.has_value());
  if (!url) return;
  EXPECT_EQ(url->absoluteString(), *c.absolute);
  EXPECT_EQ(url->scheme(), c.scheme);
  EXPECT_EQ(url->hasScheme(), !c.scheme.empty());
  EXPECT_EQ(url->host(), c.host);
  EXPECT_EQ(url->port(), c.port);
  EXPECT_EQ(url->encodedPath(), c.path);
  EXPECT_EQ(url->encodedQuery(), c.query);
  EXPECT_EQ(url->encodedFragment(), c.fragment);
  // What parsed once reads back unchanged.
  const auto again = Url::parse(url->absoluteString());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->absoluteString(), url->absoluteString());
}

const char* const thai = "\u0E21\u0E32\u0E22\u0E32";  // four Thai letters
const char* const thaiEncoded = "%E0%B8%A1%E0%B8%B2%E0%B8%A2%E0%B8%B2";

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlParseTest,
    testing::Values(
        // Plain addresses.
        ParseCase{"Typical", "http://example.com/live/channel/index.m3u8",
                  "http://example.com/live/channel/index.m3u8", "http", "example.com", none,
                  "/live/channel/index.m3u8"},
        ParseCase{"AllParts", "https://user:pw@h.com:8443/p/a?x=1&y#top",
                  "https://user:pw@h.com:8443/p/a?x=1&y#top", "https", "h.com", 8443, "/p/a",
                  "x=1&y", "top"},
        ParseCase{"HostAsWritten", "HTTP://EXAMPLE.com/", "HTTP://EXAMPLE.com/", "HTTP",
                  "EXAMPLE.com", none, "/"},
        ParseCase{"NoPath", "http://h", "http://h", "http", "h", none, ""},
        ParseCase{"EmptyPortIsAbsent", "http://h:/x", "http://h:/x", "http", "h", none, "/x"},
        ParseCase{"LowestPort", "http://h:0/", "http://h:0/", "http", "h", 0, "/"},
        ParseCase{"HighestPort", "http://h:65535/", "http://h:65535/", "http", "h", 65535, "/"},
        ParseCase{"PortWithZeros", "http://h:0080/", "http://h:0080/", "http", "h", 80, "/"},
        ParseCase{"Ipv6", "http://[::1]:8080/x", "http://[::1]:8080/x", "http", "::1", 8080, "/x"},
        ParseCase{"Ipv6Zone", "http://[fe80::1%25eth0]/", "http://[fe80::1%25eth0]/", "http",
                  "fe80::1%eth0", none, "/"},
        ParseCase{"Ipv6ZoneEscaped", "http://[fe80::1%25eth%30]/", "http://[fe80::1%25eth%30]/",
                  "http", "fe80::1%eth0", none, "/"},
        ParseCase{"Ipv6AllGroups", "http://[2001:DB8:0:0:0:0:0:1]/", "http://[2001:DB8:0:0:0:0:0:1]/",
                  "http", "2001:DB8:0:0:0:0:0:1", none, "/"},
        ParseCase{"Ipv6EndingInIpv4", "http://[::ffff:192.0.2.1]/", "http://[::ffff:192.0.2.1]/",
                  "http", "::ffff:192.0.2.1", none, "/"},
        ParseCase{"EscapedHostDecodes", "http://ex%41mple.com/", "http://ex%41mple.com/", "http",
                  "exAmple.com", none, "/"},
        ParseCase{"FileWithoutHost", "file:///tmp/x", "file:///tmp/x", "file", none, none, "/tmp/x"},
        ParseCase{"EmptyHostWithPath", "http:///x", "http:///x", "http", none, none, "/x"},
        ParseCase{"MailtoHasNoHost", "mailto:x", "mailto:x", "mailto", none, none, "x"},
        ParseCase{"DriveLetterIsAScheme", "c:/x", "c:/x", "c", none, none, "/x"},
        ParseCase{"SchemePunctuation", "a+b.c-d:x", "a+b.c-d:x", "a+b.c-d", none, none, "x"},
        ParseCase{"SchemeMustStartWithLetter", "1a:b", "1a:b", "", none, none, "1a:b"},
        ParseCase{"ColonAfterNonSchemeText", "a b:c", "a%20b:c", "", none, none, "a%20b:c"},
        // Relative references.
        ParseCase{"RelativePath", "ch1/index.m3u8", "ch1/index.m3u8", "", none, none,
                  "ch1/index.m3u8"},
        ParseCase{"AbsolutePath", "/a/b", "/a/b", "", none, none, "/a/b"},
        ParseCase{"QueryOnly", "?q=1", "?q=1", "", none, none, "", "q=1"},
        ParseCase{"FragmentOnly", "#top", "#top", "", none, none, "", none, "top"},
        ParseCase{"NetworkPath", "//host/x", "//host/x", "", "host", none, "/x"},
        ParseCase{"LoneSpace", " ", "%20", "", none, none, "%20"},
        // Text an address cannot hold is encoded.
        ParseCase{"ThaiPath", "http://host/Transcoder/"s + thai + "HD.stream/playlist.m3u8",
                  "http://host/Transcoder/"s + thaiEncoded + "HD.stream/playlist.m3u8", "http",
                  "host", none, "/Transcoder/"s + thaiEncoded + "HD.stream/playlist.m3u8"},
        ParseCase{"Spaces", "http://h/a b?c d#e f", "http://h/a%20b?c%20d#e%20f", "http", "h", none,
                  "/a%20b", "c%20d", "e%20f"},
        ParseCase{"UnsafeAscii", "http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D",
                  "http", "h", none, "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        ParseCase{"ValidEscapesKept", "http://h/a%20b%2fc", "http://h/a%20b%2fc", "http", "h", none,
                  "/a%20b%2fc"},
        ParseCase{"LonePercent", "http://h/100%", "http://h/100%25", "http", "h", none, "/100%25"},
        ParseCase{"BadEscapes", "http://h/%zz%4", "http://h/%25zz%254", "http", "h", none,
                  "/%25zz%254"},
        ParseCase{"InvalidUtf8Byte", "http://h/\xFF", "http://h/%FF", "http", "h", none, "/%FF"},
        ParseCase{"SecondNumberSign", "http://h/p#a#b", "http://h/p#a%23b", "http", "h", none, "/p",
                  none, "a%23b"},
        ParseCase{"QuestionMarkInQuery", "http://h/p?a=?b", "http://h/p?a=?b", "http", "h", none,
                  "/p", "a=?b"},
        ParseCase{"BracketsInPathKept", "http://h/[x]", "http://h/[x]", "http", "h", none, "/[x]"},
        ParseCase{"UserInformationEncoded", "http://a b@h/", "http://a%20b@h/", "http", "h", none,
                  "/"},
        // The last "@" ends the user information; earlier ones are escaped, so
        // a reader splitting at the first one finds the same host.
        ParseCase{"LastAtEndsUserInformation", "http://a@b@h/", "http://a%40b@h/", "http", "h", none,
                  "/"},
        ParseCase{"AtInPassword", "http://user:pa@ss@127.0.0.1:8080/x",
                  "http://user:pa%40ss@127.0.0.1:8080/x", "http", "127.0.0.1", 8080, "/x"},
        ParseCase{"ManyAtsBeforeIpv6", "https://a@b@c@[::1]/", "https://a%40b%40c@[::1]/", "https",
                  "::1", none, "/"},
        ParseCase{"AtsInNetworkPath", "//a@b@h/x", "//a%40b@h/x", "", "h", none, "/x"},
        ParseCase{"EscapedAtKept", "http://a%40b@h/", "http://a%40b@h/", "http", "h", none, "/"},
        ParseCase{"AtAfterAuthorityKept", "http://h/a@b?c@d#e@f", "http://h/a@b?c@d#e@f", "http", "h",
                  none, "/a@b", "c@d", "e@f"},
        // International hosts are written in their ASCII form.
        ParseCase{"InternationalHost", "http://b\u00FCcher.de/x", "http://xn--bcher-kva.de/x",
                  "http", "xn--bcher-kva.de", none, "/x"},
        ParseCase{"InternationalHostFolded", "http://B\u00DCCHER.de/", "http://xn--bcher-kva.de/",
                  "http", "xn--bcher-kva.de", none, "/"},
        ParseCase{"EscapeInInternationalHost", "http://b\u00FCcher%41.de/", none},
        // An escaped international name is looked up by its decoded ASCII form.
        ParseCase{"EscapedInternationalHost", "http://b%C3%BCcher.de/x", "http://xn--bcher-kva.de/x",
                  "http", "xn--bcher-kva.de", none, "/x"},
        ParseCase{"EscapedNameThatMapsToAnAddress", "http://%E2%91%A0%E2%91%A1%E2%91%A7.0.0.1/",
                  "http://128.0.0.1/", "http", "128.0.0.1", none, "/"},
        // Text that forms no address.
        ParseCase{"Empty", "", none},
        ParseCase{"SpaceInHost", "http://exa mple.com/", none},
        ParseCase{"AngleInHost", "http://exa<mple.com/", none},
        ParseCase{"CaretInHost", "http://h^/", none},
        ParseCase{"UnclosedIpv6", "http://[bad", none},
        ParseCase{"TextAfterIpv6", "http://[::1]x/", none},
        ParseCase{"Ipv6WithoutColon", "http://[ab]/", none},
        ParseCase{"Ipv6BadDigits", "http://[zz::1]/", none},
        ParseCase{"Ipv6ColonAndPoint", "http://[:.]/", none},
        ParseCase{"Ipv6LoneColon", "http://[:]/", none},
        ParseCase{"Ipv6LongGroup", "http://[12345::]/", none},
        ParseCase{"Ipv6NineGroups", "http://[1:2:3:4:5:6:7:8:9]/", none},
        ParseCase{"Ipv6TwoGaps", "http://[1::2::3]/", none},
        ParseCase{"Ipv6BadIpv4Part", "http://[::1.2.3.456]/", none},
        ParseCase{"NulInIpv6", "http://[::1\0]/"s, none},
        ParseCase{"Ipv6ZoneWithControl", "http://[fe80::1%25eth%00]/", none},
        ParseCase{"Ipv6ZoneNotUtf8", "http://[fe80::1%25%FF]/", none},
        ParseCase{"FutureIpLiteral", "http://[v1.x]/", none},
        ParseCase{"BracketInRegisteredName", "http://h[1]/", none},
        ParseCase{"PortOutOfRange", "http://h:70000/", none},
        ParseCase{"PortJustOutOfRange", "http://h:65536/", none},
        ParseCase{"NonNumericPort", "http://h:8a/", none},
        ParseCase{"NegativePort", "http://h:-1/", none},
        ParseCase{"TwoPorts", "http://h:80:90/", none},
        ParseCase{"BadEscapeInHost", "http://h%zz/", none},
        ParseCase{"NulInHost", "http://a%00b.com/", none},
        ParseCase{"EscapedControlInHost", "http://a%1Fb/", none},
        ParseCase{"EscapedDeleteInHost", "http://a%7Fb/", none},
        ParseCase{"EscapedC1ControlInHost", "http://%C2%85a/", none},
        ParseCase{"EscapedHostNotUtf8", "http://a%FFb/", none},
        ParseCase{"InvalidUtf8Host", "http://b\xFF" "cher.de/", none},
        ParseCase{"TabInPath", "http://h/a\tb", none},
        ParseCase{"NewlineAtEnd", "http://h/\n", none},
        ParseCase{"DeleteInQuery", "http://h/?\x7F", none},
        ParseCase{"NulInPath", "http://h/a\0b"s, none},
        ParseCase{"ControlInHost", "http://h\x01/", none},
        ParseCase{"ControlInUserInformation", "http://a\x01@h/", none},
        ParseCase{"ControlInFragment", "http://h/#\x1F", none}),
    [](const auto& info) { return std::string(info.param.name); });

// The HTTP client hands libsoup absoluteString(); libsoup must read from it
// the host Velmora checked, whatever "@", escape or literal the text held.
TEST(UrlTest, HostIsTheOneTheHttpClientContacts) {
  const Url base = *Url::parse("http://base.example/list.m3u");
  const struct {
    std::string text;
    std::string host;
  } cases[] = {
      {"http://user:pa@ss@127.0.0.1/x", "127.0.0.1"},
      {"http://a@b@c@h:8080/", "h"},
      {"https://u@v:w@[::1]:443/", "::1"},
      {"//a@b@h/x", "h"},
      {"http://a%40b@h/", "h"},
      {"http://ex%41mple.com/", "exAmple.com"},
      {"http://b%C3%BCcher.de/", "xn--bcher-kva.de"},
      {"http://%E2%91%A0%E2%91%A1%E2%91%A7.0.0.1/", "128.0.0.1"},
      {"http://B\u00DCCHER.de/", "xn--bcher-kva.de"},
      {"http://[fe80::1%25eth%30]/", "fe80::1%eth0"},
      {"http://[::ffff:192.0.2.1]:8/", "::ffff:192.0.2.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text, base);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), c.host);
    const GUriPtr uri(g_uri_parse(url->absoluteString().c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS),
                                  nullptr));
    ASSERT_NE(uri, nullptr);
    ASSERT_NE(g_uri_get_host(uri.get()), nullptr);
    EXPECT_EQ(g_uri_get_host(uri.get()), c.host);
  }
}

struct ResolveCase {
  std::string base;
  std::string text;
  std::string expected;
};

TEST(UrlTest, ResolvesReferencesAgainstABase) {
  const std::string rfc = "http://a/b/c/d;p?q";
  const ResolveCase cases[] = {
      {"http://h/lists/tv.m3u", "ch1/index.m3u8", "http://h/lists/ch1/index.m3u8"},
      {"http://h/lists/tv.m3u", "a b.m3u8", "http://h/lists/a%20b.m3u8"},
      {"http://h/lists/tv.m3u", "//cdn.example.com/x", "http://cdn.example.com/x"},
      {"http://h/lists/tv.m3u", "https://other/x/../y", "https://other/x/../y"},
      {"http://h", "x", "http://h/x"},
      {"http://h/p?q=1", "#f", "http://h/p?q=1#f"},
      {"mailto:x", "y", "mailto:y"},
      // Without an authority, "//" must not start the resolved path.
      {"foo:/a", "..//x", "foo:/.//x"},
      // The examples of RFC 3986, section 5.4.
      {rfc, "g:h", "g:h"},
      {rfc, "g", "http://a/b/c/g"},
      {rfc, "./g", "http://a/b/c/g"},
      {rfc, "g/", "http://a/b/c/g/"},
      {rfc, "/g", "http://a/g"},
      {rfc, "//g", "http://g"},
      {rfc, "?y", "http://a/b/c/d;p?y"},
      {rfc, "g?y", "http://a/b/c/g?y"},
      {rfc, "#s", "http://a/b/c/d;p?q#s"},
      {rfc, "g#s", "http://a/b/c/g#s"},
      {rfc, "g?y#s", "http://a/b/c/g?y#s"},
      {rfc, ";x", "http://a/b/c/;x"},
      {rfc, "g;x?y#s", "http://a/b/c/g;x?y#s"},
      {rfc, ".", "http://a/b/c/"},
      {rfc, "./", "http://a/b/c/"},
      {rfc, "..", "http://a/b/"},
      {rfc, "../", "http://a/b/"},
      {rfc, "../g", "http://a/b/g"},
      {rfc, "../..", "http://a/"},
      {rfc, "../../g", "http://a/g"},
      {rfc, "../../../g", "http://a/g"},
      {rfc, "../../../../g", "http://a/g"},
      {rfc, "/./g", "http://a/g"},
      {rfc, "/../g", "http://a/g"},
      {rfc, "g.", "http://a/b/c/g."},
      {rfc, ".g", "http://a/b/c/.g"},
      {rfc, "g..", "http://a/b/c/g.."},
      {rfc, "..g", "http://a/b/c/..g"},
      {rfc, "./../g", "http://a/b/g"},
      {rfc, "./g/.", "http://a/b/c/g/"},
      {rfc, "g/./h", "http://a/b/c/g/h"},
      {rfc, "g/../h", "http://a/b/c/h"},
      {rfc, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {rfc, "g;x=1/../y", "http://a/b/c/y"},
      {rfc, "g?y/./x", "http://a/b/c/g?y/./x"},
      {rfc, "g#s/../x", "http://a/b/c/g#s/../x"},
      {rfc, "http:g", "http:g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + " + " + c.text);
    const auto base = Url::parse(c.base);
    ASSERT_TRUE(base.has_value());
    const auto resolved = Url::parse(c.text, *base);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->absoluteString(), c.expected);
    EXPECT_EQ(Url::parse(c.expected)->absoluteString(), c.expected);
  }
}

TEST(UrlTest, ResolutionKeepsRelativeBasesAndRefusals) {
  const auto relativeBase = Url::parse("lists/tv.m3u");
  ASSERT_TRUE(relativeBase.has_value());
  const auto alone = Url::parse("ch1/x", *relativeBase);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->absoluteString(), "ch1/x");

  const auto base = Url::parse("http://h/a/");
  EXPECT_FALSE(Url::parse("", *base).has_value());
  EXPECT_FALSE(Url::parse("x\ty", *base).has_value());
  EXPECT_FALSE(Url::parse("//bad host/", *base).has_value());
}

struct PathCase {
  const char* name;
  std::string text;
  std::vector<std::string> components;
  std::string last;
  std::string extension;
  std::string stem;
  std::string path;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class UrlPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(UrlPathTest, SplitsAndDecodesThePath) {
  const auto& c = GetParam();
  const auto url = Url::parse(c.text);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->pathComponents(), c.components);
  EXPECT_EQ(url->lastPathComponent(), c.last);
  EXPECT_EQ(url->pathExtension(), c.extension);
  EXPECT_EQ(url->lastPathComponentDeletingExtension(), c.stem);
  EXPECT_EQ(url->path(), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlPathTest,
    testing::Values(
        PathCase{"NoPath", "http://h", {}, "", "", "", ""},
        PathCase{"Root", "http://h/", {"/"}, "/", "", "/", "/"},
        PathCase{"OnlySlashes", "http://h//", {"/"}, "/", "", "/", "/"},
        PathCase{"TrailingSlash", "http://h/a/b/", {"/", "a", "b"}, "b", "", "b", "/a/b"},
        PathCase{"EmptySegments", "http://h/a//b", {"/", "a", "b"}, "b", "", "b", "/a//b"},
        PathCase{"Playlist", "http://h/live/channel.m3u8?x=1#y", {"/", "live", "channel.m3u8"},
                 "channel.m3u8", "m3u8", "channel", "/live/channel.m3u8"},
        PathCase{"TwoExtensions", "http://h/x.tar.gz", {"/", "x.tar.gz"}, "x.tar.gz", "gz", "x.tar",
                 "/x.tar.gz"},
        PathCase{"HiddenName", "http://h/.hidden", {"/", ".hidden"}, ".hidden", "", ".hidden",
                 "/.hidden"},
        PathCase{"TrailingPoint", "http://h/name.", {"/", "name."}, "name.", "", "name.", "/name."},
        PathCase{"Decoded", "http://h/a%20b/c%2Fd.ts", {"/", "a b", "c/d.ts"}, "c/d.ts", "ts", "c/d",
                 "/a b/c/d.ts"},
        PathCase{"DecodedOnce", "http://h/My%2520Show.m3u8", {"/", "My%20Show.m3u8"}, "My%20Show.m3u8", "m3u8",
                 "My%20Show", "/My%20Show.m3u8"},
        PathCase{"FileTrailingSlash", "file:///a/b/", {"/", "a", "b"}, "b", "", "b", "/a/b"},
        PathCase{"UndecodableStaysRaw", "http://h/%FF.mp4", {"/", "%FF.mp4"}, "%FF.mp4", "mp4", "%FF",
                 "/%FF.mp4"},
        PathCase{"Thai", "http://h/"s + thai + ".stream", {"/", thai + ".stream"s},
                 thai + ".stream"s, "stream", thai, "/"s + thai + ".stream"},
        PathCase{"Relative", "ch1/index.m3u8", {"ch1", "index.m3u8"}, "index.m3u8", "m3u8", "index",
                 "ch1/index.m3u8"},
        PathCase{"Opaque", "mailto:x", {"x"}, "x", "", "x", "x"},
        PathCase{"FileRoot", "file:///", {"/"}, "/", "", "/", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlTest, SplitsQueryItems) {
  using Item = Url::QueryItem;
  const struct {
    std::string text;
    std::vector<Item> items;
  } cases[] = {
      {"http://h/p", {}},
      {"http://h/p?", {}},
      {"http://h/p?a&&b", {{"a", none}, {"", none}, {"b", none}}},
      {"?a=1&b=&c", {{"a", "1"}, {"b", ""}, {"c", none}}},
      {"?q=a+b%20c", {{"q", "a+b c"}}},
      {"?x=1=2", {{"x", "1=2"}}},
      {"?n%61me=%FF", {{"name", "%FF"}}},
      {"?a=1#f&b=2", {{"a", "1"}}},
      {"?a&", {{"a", none}, {"", none}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->queryItems(), c.items);
  }
}

TEST(UrlTest, RecognisesFileAndWebSchemesInAnyCase) {
  const struct {
    std::string text;
    bool file;
    bool web;
  } cases[] = {
      {"FILE:///x", true, false}, {"file:/x", true, false},   {"HtTpS://h/", false, true},
      {"http://h", false, true},  {"ftp://h/", false, false}, {"httpx://h/", false, false},
      {"http/x", false, false},   {"//h/x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->isFileURL(), c.file);
    EXPECT_EQ(url->isWebURL(), c.web);
  }
}

TEST(UrlTest, FilePathsRoundTrip) {
  const struct {
    std::string path;
    std::optional<std::string> text;
  } cases[] = {
      {"/tmp/a b.mp4", "file:///tmp/a%20b.mp4"},
      {"/music/\u00FC?#%.mp3", "file:///music/%C3%BC%3F%23%25.mp3"},
      {"/keep/-._~!$&'()*+,;=:@", "file:///keep/-._~!$&'()*+,;=:@"},
      {"/bytes/\xFF\n", "file:///bytes/%FF%0A"},
      {"//server/share", "file:////server/share"},
      {"/", "file:///"},
      {"relative/x", none},
      {"", none},
      {"/a\0b"s, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    const auto url = Url::fromFilePath(c.path);
    ASSERT_EQ(url.has_value(), c.text.has_value());
    if (!url) continue;
    EXPECT_EQ(url->absoluteString(), *c.text);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->filePath(), c.path);
  }
  EXPECT_EQ(Url::parse("file:///tmp/dir/")->filePath(), "/tmp/dir");
  EXPECT_EQ(Url::parse("file:///a%00b")->filePath(), none);
  EXPECT_EQ(Url::parse("http://h/x")->filePath(), none);
}

TEST(UrlTest, EqualityIsTextEquality) {
  EXPECT_EQ(*Url::parse("http://h/a b"), *Url::parse("http://h/a%20b"));
  EXPECT_NE(*Url::parse("http://H/"), *Url::parse("http://h/"));
  EXPECT_NE(*Url::parse("http://h/%7e"), *Url::parse("http://h/~"));
  const std::unordered_set<Url> set = {*Url::parse("http://h/a b"), *Url::parse("http://h/a%20b")};
  EXPECT_EQ(set.size(), 1u);
}

// Whatever the bytes, a parsed address is printable ASCII, reads back to the
// same text, and its parts lie inside it.
TEST(UrlTest, ArbitraryBytesGiveConsistentAddresses) {
  std::mt19937 random(11);
  const std::vector<std::string> pieces = {
      "http:", "//", "/", "?", "#", "@", ":", "[", "]", "%", "%4", "%41", "..", ".", "a", "Z",
      "9",     " ",  "\xC3\xA9", "\xFF", "\x80", "\t", std::string(1, '\0'), "&", "=", "+",
      "::1",   "80", "\u0E21", "file:", "h.com"};
  const Url base = *Url::parse("https://user@example.com:8443/a/b/c.m3u?x=1&y#top");
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t count = random() % 12;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    for (const auto& url : {Url::parse(text), Url::parse(text, base)}) {
      if (!url) continue;
      const std::string& absolute = url->absoluteString();
      for (unsigned char c : absolute) ASSERT_TRUE(c > 0x20 && c < 0x7F) << absolute;
      const auto again = Url::parse(absolute);
      ASSERT_TRUE(again.has_value()) << absolute;
      ASSERT_EQ(again->absoluteString(), absolute);
      ASSERT_EQ(again->host(), url->host()) << absolute;
      ASSERT_EQ(again->encodedPath(), url->encodedPath()) << absolute;
      ASSERT_NE(absolute.find(url->encodedPath()), std::string::npos);
      if (auto port = url->port()) {
        ASSERT_TRUE(*port >= 0 && *port <= 65535);
      }
      const auto components = url->pathComponents();
      ASSERT_EQ(url->lastPathComponent(), components.empty() ? "" : components.back()) << absolute;
      if (const auto extension = url->pathExtension(); !extension.empty()) {
        ASSERT_EQ(url->lastPathComponentDeletingExtension() + "." + extension, url->lastPathComponent());
      }
    }
  }
}

// Huge single lines of the shapes that could make a scanner go quadratic.
TEST(UrlTest, HugeInputsFinish) {
  const std::size_t size = 1 << 20;
  const Url base = *Url::parse("http://h/a/b");
  const std::vector<std::string> inputs = {
      "http://h/" + std::string(size, 'a'),
      "http://h/" + std::string(size, '%'),
      "http://h/p#" + std::string(size, '#'),
      "http://" + std::string(size, '@') + "h/",
      "http://h" + std::string(size, ':'),
      "http://[" + std::string(size, ':'),
  };
  for (const auto& input : inputs) (void)Url::parse(input);
  std::string dots;
  for (std::size_t i = 0; i < size / 8; ++i) dots += "x/../../";
  const auto resolved = Url::parse(dots + "end", base);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->absoluteString(), "http://h/end");
  std::string international = "http://";
  for (std::size_t i = 0; i < size / 2; ++i) international += "\u00FC";
  EXPECT_FALSE(Url::parse(international + "/").has_value());
}

}  // namespace
