/*
 * Feeds addresses through Url::parse and YouTubeContent::from and compares the video and playlist
 * that come out. The tables are grouped by the part of the address that decides: short-link host,
 * watch page, path marker and host name. A row without either id stands for an address that must
 * give no content at all. The id() text, which joins both sides, is checked on its own.
 */
#include "playback/YouTubeContent.h"

#include <gtest/gtest.h>

namespace {

// One table row. When both ids are empty, from() must return nothing, not a content object with
// two empty sides.
struct Recognition {
  const char* address;
  std::optional<std::string> video;
  std::optional<std::string> playlist;
};

const std::nullopt_t none = std::nullopt;

// A failed ASSERT leaves only this helper, so the loop in the calling test goes on with the next
// address; the trace tells which row failed.
void expectRecognition(const Recognition& expected) {
  SCOPED_TRACE(expected.address);
  // Rows meant to be refused must still parse, even the relative "/watch?v=abc", so that the
  // refusal is known to come from YouTubeContent and not from the parser.
  const auto url = Url::parse(expected.address);
  ASSERT_TRUE(url.has_value());
  const auto content = YouTubeContent::from(*url);
  if (!expected.video && !expected.playlist) {
    EXPECT_FALSE(content.has_value());
    return;
  }
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->videoID, expected.video);
  EXPECT_EQ(content->playlistID, expected.playlist);
}

TEST(YouTubeContentTest, WatchPageGivesVideoAndPlaylist) {
  const auto content =
      YouTubeContent::from(Url::parse("https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL123").value());
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->videoID, "dQw4w9WgXcQ");
  EXPECT_EQ(content->playlistID, "PL123");
  EXPECT_EQ(content->id(), "dQw4w9WgXcQ|PL123");
}

TEST(YouTubeContentTest, IdLeavesAnAbsentSideEmpty) {
  // The bar stays in place when a side is missing, so a playlist and a video that share the same
  // text still get different ids: "|abc" against "abc|".
  EXPECT_EQ((YouTubeContent{std::nullopt, "PL123"}.id()), "|PL123");
  EXPECT_EQ((YouTubeContent{"abc", std::nullopt}.id()), "abc|");
  const auto playlistOnly =
      YouTubeContent::from(Url::parse("https://www.youtube.com/playlist?list=PL123").value());
  ASSERT_TRUE(playlistOnly.has_value());
  EXPECT_EQ(playlistOnly->id(), "|PL123");
}

TEST(YouTubeContentTest, ShortLinks) {
  // The first path segment is the video and later segments are ignored. The host is compared
  // without regard to case. An empty path gives no video, but a "list" in the query still counts
  // by itself.
  const Recognition cases[] = {
      {"https://youtu.be/abc", "abc", none},
      {"https://youtu.be/abc?list=PL1", "abc", "PL1"},
      {"https://youtu.be/abc/more", "abc", none},
      {"https://youtu.be/abc?t=42", "abc", none},
      {"https://YOUTU.BE/abc", "abc", none},
      {"https://youtu.be/", none, none},
      {"https://youtu.be", none, none},
      {"https://youtu.be/?list=PL1", none, "PL1"},
      // The short-link host has no subdomains.
      {"https://www.youtu.be/abc", none, none},
  };
  for (const auto& testCase : cases) expectRecognition(testCase);
}

TEST(YouTubeContentTest, WatchPages) {
  // Values are percent-decoded before they are trimmed, so "%20abc%20" gives "abc" and "%2F"
  // becomes a slash inside the id. Trimming covers line breaks and the ideographic space as well.
  // A value that is empty after trimming counts as absent, which is why "v=&list=PL1" gives only
  // the playlist. Of repeated names the first one wins.
  const Recognition cases[] = {
      {"https://www.youtube.com/watch?v=abc", "abc", none},
      {"https://www.youtube.com/watch?list=PL1&v=abc", "abc", "PL1"},
      {"https://www.youtube.com/watch?v=abc&v=def", "abc", none},
      {"https://www.youtube.com/watch?v=abc#t=10", "abc", none},
      {"https://www.youtube.com/watch", none, none},
      {"https://www.youtube.com/watch?feature=share", none, none},
      // Names match exactly.
      {"https://www.youtube.com/watch?V=abc&LIST=PL1", none, none},
      // Only the first "list" counts, even when it carries no value.
      {"https://www.youtube.com/watch?list&list=PL1&v=abc", "abc", none},
      {"https://www.youtube.com/watch?v=&list=PL1", none, "PL1"},
      // Ids are not checked, only trimmed.
      {"https://www.youtube.com/watch?v=a.b%2Fc", "a.b/c", none},
      {"https://www.youtube.com/watch?v=%20abc%20", "abc", none},
      {"https://www.youtube.com/watch?v=%E3%80%80abc%0A", "abc", none},
      {"https://www.youtube.com/watch?v=%20%09&list=%0A", none, none},
      // "v" only means something on the watch page.
      {"https://www.youtube.com/results?v=abc", none, none},
      {"https://www.youtube.com/watch/abc?v=def", none, none},
  };
  for (const auto& testCase : cases) expectRecognition(testCase);
}

TEST(YouTubeContentTest, PathMarkers) {
  // The segment after the first marker is the video, at whatever depth the marker stands. In
  // "/embed/live/def" the first marker is "embed", so "live" is taken as the id although it is a
  // marker word too. The playlist is read from the query on its own, so "/playlist" needs no
  // marker.
  const Recognition cases[] = {
      {"https://www.youtube.com/shorts/abc", "abc", none},
      {"https://www.youtube.com/embed/abc", "abc", none},
      {"https://www.youtube.com/live/abc", "abc", none},
      {"https://www.youtube-nocookie.com/embed/abc", "abc", none},
      {"https://www.youtube.com/embed/abc?list=PL1", "abc", "PL1"},
      {"https://www.youtube.com/embed/videoseries?list=PL1", "videoseries", "PL1"},
      {"https://www.youtube.com/shorts/%20abc%20", "abc", none},
      {"https://www.youtube.com/live", none, none},
      {"https://www.youtube.com/live/", none, none},
      {"https://www.youtube.com/embed/?list=PL1", none, "PL1"},
      {"https://www.youtube.com/user/someone/live/abc", "abc", none},
      // Only the first marker is used.
      {"https://www.youtube.com/embed/abc/live/def", "abc", none},
      {"https://www.youtube.com/embed/live/def", "live", none},
      // Markers match exactly.
      {"https://www.youtube.com/Shorts/abc", none, none},
      {"https://www.youtube.com/embedded/abc", none, none},
      {"https://www.youtube.com/playlist?list=PL1", none, "PL1"},
  };
  for (const auto& testCase : cases) expectRecognition(testCase);
}

TEST(YouTubeContentTest, Hosts) {
  // Subdomains are accepted only at a dot, so "m.youtube.com" matches while "notyoutube.com" does
  // not, and the name must stand at the end of the host, which rules out
  // "youtube.com.example.com". Port and scheme do not matter for http and https. The last two rows
  // have the name in the path or no host at all.
  const Recognition cases[] = {
      {"https://youtube.com/watch?v=abc", "abc", none},
      {"https://www.youtube.com/watch?v=abc", "abc", none},
      {"https://m.youtube.com/watch?v=abc", "abc", none},
      {"https://music.youtube.com/watch?v=abc", "abc", none},
      {"https://WWW.YOUTUBE.COM/watch?v=abc", "abc", none},
      {"http://youtube.com:8080/watch?v=abc", "abc", none},
      {"https://youtube-nocookie.com/embed/abc", "abc", none},
      {"https://notyoutube.com/watch?v=abc", none, none},
      {"https://youtube.com.example.com/watch?v=abc", none, none},
      {"https://wwwyoutube-nocookie.com/embed/abc", none, none},
      {"https://example.com/watch?v=abc&list=PL1", none, none},
      {"https://example.com/embed/abc", none, none},
      {"file:///home/user/youtube.com/watch", none, none},
      {"/watch?v=abc", none, none},
  };
  for (const auto& testCase : cases) expectRecognition(testCase);
}

}  // namespace
