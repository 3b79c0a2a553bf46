/*
 * Checks which addresses are recognised as ok.ru videos and which embed address is built from an
 * id. The table tests pass their rows to one helper, which parses each address and compares the id
 * found, or its absence. The embed tests start from an id instead, and the last one feeds the
 * built address back into recognition.
 */
#include "playback/OKVideoContent.h"

#include <gtest/gtest.h>

namespace {

// The expected id is written in decoded form; an empty optional means the address must be refused.
struct Recognition {
  const char* name;
  const char* address;
  std::optional<std::string> video;
};

const std::nullopt_t none = std::nullopt;

// A failed ASSERT returns from this function, so the remaining rows of that table are skipped; the
// calling test goes on.
void expectRecognitions(const std::vector<Recognition>& cases) {
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto url = Url::parse(testCase.address);
    // Even rows that expect a refusal must parse as a Url, so the refusal is known to come from
    // the recognition step.
    ASSERT_TRUE(url.has_value()) << testCase.address;
    const auto content = OKVideoContent::from(*url);
    if (!testCase.video) {
      // The message is evaluated only when the check fails, which is when content holds a value
      // and may be dereferenced.
      EXPECT_FALSE(content.has_value()) << content->videoID;
      continue;
    }
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->id(), *testCase.video);
  }
}

TEST(OKVideoContentTest, PathsAndHosts) {
  // The first marker followed by a segment supplies the id, at any depth shown here:
  // "/group/foo/video/77" gives 77. Host case is ignored but marker case is not. "notok.ru" ends
  // in the right letters, so a bare suffix test on the host would wrongly accept it.
  expectRecognitions({
      {"video page", "https://ok.ru/video/123", "123"},
      {"embed page", "https://ok.ru/videoembed/abc", "abc"},
      {"live page", "https://ok.ru/live/abc", "abc"},
      {"video inside a group", "https://ok.ru/group/foo/video/77", "77"},
      {"later markers ignored", "https://ok.ru/video/123/live/9", "123"},
      {"query and fragment ignored", "https://ok.ru/video/123?fromTime=5#x", "123"},
      {"mobile host", "https://m.ok.ru/video/123", "123"},
      {"upper-case host", "https://OK.RU/video/123", "123"},
      {"marker case matters", "https://ok.ru/Video/123", none},
      {"marker alone", "https://ok.ru/video", none},
      {"marker with trailing slash", "https://ok.ru/video/", none},
      {"no marker", "https://ok.ru/group/123", none},
      {"look-alike host", "https://notok.ru/video/123", none},
      {"host only ending in ok.ru text", "https://ok.ru.example.com/video/123", none},
      {"other host", "https://example.com/video/123", none},
      {"relative reference", "/video/123", none},
  });
}

TEST(OKVideoContentTest, IdCharacters) {
  // Escapes are decoded before the id is trimmed and checked: "%20123%0A" becomes a space, 123 and
  // a newline, and leaves "123". A space inside the id can't be trimmed away, so it refuses the
  // address.
  expectRecognitions({
      {"dash and underscore", "https://ok.ru/video/a-b_C9", "a-b_C9"},
      {"surrounding whitespace trimmed", "https://ok.ru/video/%20123%0A", "123"},
      {"only whitespace", "https://ok.ru/video/%20%20", none},
      {"Cyrillic letters", "https://ok.ru/video/видео1", "видео1"},
      // Categories beyond u_isalnum: a combining mark, a letter-number and a
      // superscript digit.
      {"combining mark", "https://ok.ru/video/e%CC%81", "e\xCC\x81"},
      {"letter number", "https://ok.ru/video/%E2%85%AB", "\xE2\x85\xAB"},
      {"other number", "https://ok.ru/video/x%C2%B2", "x\xC2\xB2"},
      {"point", "https://ok.ru/video/12.3", none},
      {"inner space", "https://ok.ru/video/12%203", none},
      {"plus", "https://ok.ru/video/12+3", none},
      {"tilde", "https://ok.ru/video/12~3", none},
      {"emoji", "https://ok.ru/video/12%F0%9F%8E%AC", none},
      {"invalid UTF-8", "https://ok.ru/video/12%FF", none},
  });
}

TEST(OKVideoContentTest, EmbedURLForAPlainId) {
  const OKVideoContent content{"123"};
  const auto embed = content.embedURL();
  EXPECT_EQ(embed.absoluteString(), "https://ok.ru/videoembed/123?autoplay=1&nochat=1");
  EXPECT_EQ(embed.queryItems(), (std::vector<Url::QueryItem>{{"autoplay", "1"}, {"nochat", "1"}}));
}

TEST(OKVideoContentTest, EmbedURLEncodesNonAsciiIds) {
  // Each of the five letters takes two bytes in UTF-8, so the path carries ten escapes, starting
  // with %D0%B2 for the first letter.
  const OKVideoContent content{"видео"};
  EXPECT_EQ(content.embedURL().absoluteString(),
            "https://ok.ru/videoembed/%D0%B2%D0%B8%D0%B4%D0%B5%D0%BE?autoplay=1&nochat=1");
}

TEST(OKVideoContentTest, EmbedURLLeadsBackToTheSameVideo) {
  // The ids cover plain, accented and non-Latin text, so the escapes written by embedURL must be
  // undone exactly by from.
  for (const char* id : {"123", "a-b_C9", "видео1", "e\xCC\x81", "\xE2\x85\xAB"}) {
    SCOPED_TRACE(id);
    const OKVideoContent content{id};
    const auto embed = content.embedURL();
    EXPECT_EQ(embed.host(), "ok.ru");
    EXPECT_EQ(OKVideoContent::from(embed), content);
  }
}

}  // namespace
