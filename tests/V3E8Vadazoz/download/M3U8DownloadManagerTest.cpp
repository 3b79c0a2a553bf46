#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/download/DownloadJob.h"
#include "V3E8Vadazoz/download/M3U8DownloadManager.h"
#include "support/ManualScheduler.h"
#include "platform/SoupHttpClient.h"
#include "platform/Text.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/RawHttpServer.h"
#include "support/RecordingFileRevealer.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"

using namespace std::chrono_literals;
using JobState = M3U8DownloadManager::JobState;
using Reply = TestHttpServer::Reply;

namespace {

// The expected texts are spelled out here instead of being taken from the code under test, so a
// changed wording makes the tests fail.
constexpr const char* saved = "Saved";
constexpr const char* stoppedWithFile = "Stopped \u00B7 file saved";
constexpr const char* failed = "Download failed";
constexpr const char* preparing = "Preparing\u2026";
constexpr const char* starting = "Starting\u2026";
const std::string rejected = "The stream server rejected the download request.";

Reply playlistReply(std::string text) { return Reply{200, std::move(text), "application/vnd.apple.mpegurl"}; }
Reply segmentReply(std::string bytes) { return Reply{200, std::move(bytes), "video/mp2t"}; }

// A manager on a real loopback server and the manual clock; every state a
// job publishes is recorded in order.
class M3U8DownloadManagerTest : public ::testing::Test {
protected:
  M3U8DownloadManagerTest() {
    defaults.setString(M3U8DownloadManager::saveFolderKey, folder.path().string());
    manager = std::make_unique<M3U8DownloadManager>(
        M3U8DownloadManager::Services{http, defaults, revealer, clock});
    manager->jobs.signalChanged().connect([this](const auto&, const auto& jobs) {
      for (const auto& [key, state] : jobs) {
        auto& history = histories[key];
        if (history.empty() || !(history.back() == state)) history.push_back(state);
      }
    });
  }

  // Spins the real main loop (the server and the client) and the manual
  // clock's due jobs until `condition` holds.
  bool spinUntil(const std::function<bool()>& condition) {
    // Network events come from the main loop and job steps from the manual clock, so both must
    // turn for a download to move. The clock's time stands still here: a job that waits for a
    // later time stays waiting.
    return runMainLoopUntil(
        [&] {
          clock.runPending();
          return condition();
        },
        30s);
  }

  std::optional<JobState> state(const Url& url) const {
    const auto& jobs = manager->jobs.get();
    // Jobs are keyed by the address as text, the same key the histories use.
    const auto found = jobs.find(url.absoluteString());
    if (found == jobs.end()) return std::nullopt;
    return found->second;
  }
  // An address without a job counts as not ended, so waiting on one that was never started runs
  // into the time limit.
  bool ended(const Url& url) const {
    const auto current = state(url);
    return current && !current->isActive;
  }
  JobState runToEnd(const Url& url, const std::optional<std::string>& name = std::nullopt) {
    manager->start(url, name);
    EXPECT_TRUE(spinUntil([&] { return ended(url); })) << "the job did not end";
    // After a failed wait the test goes on with whatever state there is, or an empty one, so its
    // own checks fail instead of a dereference.
    return state(url).value_or(JobState{});
  }
  std::vector<std::string> messages(const Url& url) {
    std::vector<std::string> texts;
    for (const auto& state : histories[url.absoluteString()]) texts.push_back(state.message);
    return texts;
  }

  TemporaryDirectory folder;
  TemporaryDirectory settings;
  UserDefaults defaults{settings / "defaults.json"};
  TestHttpServer server;
  SoupHttpClient http{SoupHttpClient::Options{.keepCookies = true}};
  // Declared ahead of the chooser and the manager, which are both built on it and are destroyed
  // before it.
  ManualScheduler clock;
  RecordingRevealer revealer;
  ScriptedFileChooser chooser{clock};
  std::unique_ptr<M3U8DownloadManager> manager;
  std::map<std::string, std::vector<JobState>> histories;
};

// The bytes of the init segment and the media segments an ffmpeg playlist
// names, in order.
std::string concatenatedSegments(const std::filesystem::path& playlist) {
  // Works out the expected file from the playlist on disk, apart from the code under test.
  std::string bytes;
  const std::string contents = readFile(playlist);
  for (const auto line : Text::splitLines(contents)) {
    const std::string text(line);
    const auto uri = text.find("URI=\"");
    if (text.rfind("#EXT-X-MAP:", 0) == 0 && uri != std::string::npos) {
      const auto end = text.find('"', uri + 5);
      // The 5 skips URI=" and the text up to the closing quote is the name. The init segment goes
      // in front of what has been gathered, as a fragmented file cannot be read without it.
      bytes = readFile(playlist.parent_path() / text.substr(uri + 5, end - uri - 5)) + bytes;
    } else if (!text.empty() && text.front() != '#') {
      // A line that is neither empty nor a tag or comment is a segment's name.
      bytes += readFile(playlist.parent_path() / text);
    }
  }
  return bytes;
}

// Gives the playlist no media sequence number, so a segment can be told from one already written
// only by its address. Without the end tag the playlist counts as live.
std::string numberedPlaylist(int first, int last, bool ended, double targetDuration = 10) {
  std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:" + Text::formatNumber(targetDuration) + "\n";
  for (int i = first; i <= last; ++i) text += "#EXTINF:1,\nseg" + std::to_string(i) + ".ts\n";
  if (ended) text += "#EXT-X-ENDLIST\n";
  return text;
}

// The text differs for each number, so a missing, repeated or misplaced segment shows in the
// file's contents.
std::string segmentBytes(int i) { return "segment " + std::to_string(i) + " bytes;"; }

// A live window that numbers its segments from `first`.
std::string sequencedPlaylist(int first, int last, bool ended) {
  std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
  for (int i = first; i <= last; ++i) text += "#EXTINF:1,\nseg" + std::to_string(i) + ".ts\n";
  if (ended) text += "#EXT-X-ENDLIST\n";
  return text;
}

// Gives 0 for a file that does not exist yet, so a test can poll the size before the download has
// created it.
std::uintmax_t sizeOf(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

}  // namespace

TEST_F(M3U8DownloadManagerTest, AnOnDemandTransportStreamIsWrittenByteForByte) {
  TemporaryDirectory media;
  // The fixture's segments are real media, cut into the three pieces that the percentages below
  // count on.
  const auto playlist = makeHlsVod(media.path(), HlsSegmentKind::transportStream, 3);
  server.serveDirectory("/vod", playlist.parent_path());
  const Url url = server.url("/vod/index.m3u8");

  const auto end = runToEnd(url, "My Show: Episode 1");
  EXPECT_EQ(end.message, saved);
  EXPECT_EQ(end.progress, 1.0);
  ASSERT_TRUE(end.destination);
  // The colon in the title is replaced by a hyphen, as it is forbidden in file names.
  EXPECT_EQ(*end.destination, folder / "My Show- Episode 1.ts");
  EXPECT_TRUE(end.duration.has_value());
  EXPECT_EQ(readFile(*end.destination), concatenatedSegments(playlist));
  // Shares are rounded down: one of three is 33% and two of three 66%.
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "33%", "66%", "100%", saved}));
  EXPECT_FALSE(manager->errorMessage.get());
  EXPECT_FALSE(manager->isRunning(url));

  // Every request sends the fixed browser identity and nothing of the library.
  const auto requests = server.requests();
  // One request for the playlist and one for each of the three segments; nothing is fetched twice.
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), DownloadJob::userAgent);
  EXPECT_EQ(std::string(DownloadJob::userAgent).size(), 84u);
}

TEST_F(M3U8DownloadManagerTest, FragmentedMP4GetsItsInitSegmentFirstAndTheMp4Extension) {
  TemporaryDirectory media;
  const auto playlist = makeHlsVod(media.path(), HlsSegmentKind::fragmentedMP4, 3);
  // Makes sure the fixture has an init segment, without which the checks below would prove
  // nothing.
  ASSERT_NE(readFile(playlist).find("#EXT-X-MAP:"), std::string::npos);
  server.serveDirectory("/vod", playlist.parent_path());
  const Url url = server.url("/vod/index.m3u8");

  const auto end = runToEnd(url);
  EXPECT_EQ(end.message, saved);
  ASSERT_TRUE(end.destination);
  // With no name given, the default one is used.
  EXPECT_EQ(*end.destination, folder / "HLS Video.mp4");
  EXPECT_EQ(readFile(*end.destination), concatenatedSegments(playlist));
  // Request 0 is the playlist, so the init segment is the first thing fetched after it.
  EXPECT_EQ(server.requests()[1].path, "/vod/init.mp4");
}

TEST_F(M3U8DownloadManagerTest, AMasterDownloadsItsHighestBandwidthVariantOnly) {
  // AVERAGE-BANDWIDTH must not be taken for BANDWIDTH: by the average the second variant would win
  // with 5000, but its bandwidth is 950. The first and third tie at 1000, and the earlier one is
  // kept.
  server.serve("/master.m3u8", playlistReply("#EXTM3U\n"
                                             "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900,BANDWIDTH=1000\nhigh/index.m3u8\n"
                                             "#EXT-X-STREAM-INF:BANDWIDTH=950,AVERAGE-BANDWIDTH=5000\nlow/index.m3u8\n"
                                             "#EXT-X-STREAM-INF:BANDWIDTH=1000\ntie/index.m3u8\n"));
  server.serve("/high/index.m3u8", playlistReply("#EXTM3U\na.ts\nb.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/high/a.ts", segmentReply("AAAA"));
  server.serve("/high/b.ts", segmentReply("BB"));
  const Url url = server.url("/master.m3u8");

  const auto end = runToEnd(url);
  EXPECT_EQ(end.message, saved);
  EXPECT_EQ(readFile(*end.destination), "AAAABB");
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "50%", "100%", saved}));
  // The variants that lost are not even asked for their playlists.
  EXPECT_EQ(server.requestCount("/low/index.m3u8"), 0);
  EXPECT_EQ(server.requestCount("/tie/index.m3u8"), 0);
}

TEST_F(M3U8DownloadManagerTest, PercentagesAreExactWholeNumbers) {
  struct Case {
    int segments;
    std::vector<std::string> expected;
  };
  // 29 of 100 is 29% (a floating-point fraction would show 28%).
  std::vector<std::string> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(std::to_string(i) + "%");
  // Three segments show rounding down, a hundred show every whole number once, and one jumps
  // straight to 100%.
  const std::vector<Case> cases{{3, {"33%", "66%", "100%"}}, {100, hundred}, {1, {"100%"}}};
  for (const auto& [count, expected] : cases) {
    // Each case has a path of its own, so its job and history do not mix with the others'.
    const std::string prefix = "/p" + std::to_string(count) + "/";
    std::string text = "#EXTM3U\n";
    for (int i = 1; i <= count; ++i) {
      text += "seg" + std::to_string(i) + ".ts\n";
      server.serve(prefix + "seg" + std::to_string(i) + ".ts", segmentReply(segmentBytes(i)));
    }
    server.serve(prefix + "index.m3u8", playlistReply(text + "#EXT-X-ENDLIST\n"));
    const Url url = server.url(prefix + "index.m3u8");
    const auto end = runToEnd(url);
    EXPECT_EQ(end.message, saved);
    auto shown = messages(url);
    // The three extra messages are the two before the first percentage and the final one after the
    // last.
    ASSERT_EQ(shown.size(), expected.size() + 3);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end() - 1), expected);
    const auto& history = histories[url.absoluteString()];
    if (count == 100) {
      // Two messages come first, so index 2 + 28 holds the state after the 29th segment.
      EXPECT_EQ(history[2 + 28].message, "29%");
      EXPECT_EQ(history[2 + 28].progress, 0.29);
    }
  }
}

TEST_F(M3U8DownloadManagerTest, ARepeatedAddressIsWrittenOnce) {
  // The first and third entries are the same address.
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\nb.ts\na.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("A"));
  server.serve("/b.ts", segmentReply("B"));
  const Url url = server.url("/index.m3u8");
  const auto end = runToEnd(url);
  EXPECT_EQ(readFile(*end.destination), "AB");
  // Progress counts written segments against listed entries: two of three are written, so the job
  // goes from 66% straight to its final message and shows no 100%.
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "33%", "66%", saved}));
  EXPECT_EQ(server.requestCount("/a.ts"), 1);
}

TEST_F(M3U8DownloadManagerTest, RefusedPlaylistsFailWhilePreparingWithTheirText) {
  server.serve("/forbidden", Reply{403, "no", "text/plain"});
  // The target refuses as well, so this address ends with the rejection text.
  server.serve("/redirect", Reply{302, "", "text/plain", 0ms, false, {{"Location", "/forbidden"}}});
  server.serve("/broken", Reply{500, "oops", "text/plain"});
  // Builds UTF-16 little-endian text: a byte order mark, then each ASCII character followed by a
  // zero byte. Read as UTF-8, it does not hold the opening tag.
  std::string utf16{"\xFF\xFE", 2};
  for (const char c : std::string("#EXTM3U\na.ts\n")) utf16 += std::string{c, '\0'};
  server.serve("/utf16.m3u8", playlistReply(utf16));
  server.serve("/aes.m3u8", playlistReply("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"key\"\na.ts\n"));
  // White space in front of the key tag must not hide it, or the encrypted segments would be saved
  // as if they were plain.
  server.serve("/aes-indented.m3u8",
               playlistReply("#EXTM3U\n \t#EXT-X-KEY:METHOD=AES-128,URI=\"key\"\nsegment.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/ranges.m3u8", playlistReply("#EXTM3U\n#EXT-X-BYTERANGE:100@0\nall.ts\n"));
  // The range stands in an attribute of the init segment here, not in a tag of its own, and has to
  // be found there too.
  server.serve("/maprange.m3u8",
               playlistReply("#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"720@0\"\nall.mp4\n#EXT-X-ENDLIST\n"));
  server.serve("/empty.m3u8", playlistReply("#EXTM3U\n#EXT-X-ENDLIST\n"));
  // A comment follows the variant's tag where its address belongs, so the master offers nothing to
  // download.
  server.serve("/master.m3u8", playlistReply("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n# no address\n"));
  // A playlist from a server must not be able to copy a local file into the download.
  server.serve("/local.m3u8", playlistReply("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nfile:///etc/passwd\n"));
  // The local address comes second. The whole list is checked before anything is fetched, so the
  // first segment is not requested either, as the count after the loop confirms.
  server.serve("/localsegment.m3u8", playlistReply("#EXTM3U\nsegment.ts\nfile:///etc/passwd\n#EXT-X-ENDLIST\n"));
  // A variant must be a media playlist: read as one, a master's addresses
  // would be fetched as segments.
  server.serve("/self.m3u8", playlistReply("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n"));
  // The chosen variant is itself a master, which is refused instead of being followed a level
  // deeper.
  server.serve("/outer.m3u8", playlistReply("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ninner.m3u8\n"));
  server.serve("/inner.m3u8", playlistReply("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsegment.ts\n"));
  struct Case {
    std::string path;
    std::string text;
  };
  const std::vector<Case> cases{
      {"/missing", rejected},
      {"/forbidden", rejected},
      {"/redirect", rejected},
      {"/broken", rejected},
      {"/utf16.m3u8", "This URL is not a valid M3U8 playlist."},
      {"/aes.m3u8", "Encrypted or DRM-protected HLS streams cannot be downloaded."},
      {"/aes-indented.m3u8", "Encrypted or DRM-protected HLS streams cannot be downloaded."},
      {"/ranges.m3u8", "This byte-range HLS format is not supported yet."},
      {"/maprange.m3u8", "This byte-range HLS format is not supported yet."},
      {"/empty.m3u8", "No downloadable video segments were found."},
      {"/master.m3u8", "This URL is not a valid M3U8 playlist."},
      {"/local.m3u8", rejected},
      {"/localsegment.m3u8", rejected},
      {"/self.m3u8", "This URL is not a valid M3U8 playlist."},
      {"/outer.m3u8", "This URL is not a valid M3U8 playlist."},
  };
  for (const auto& [path, text] : cases) {
    const Url url = server.url(path);
    const auto end = runToEnd(url);
    EXPECT_EQ(end.message, failed) << path;
    EXPECT_FALSE(end.destination) << path;
    EXPECT_FALSE(end.duration) << path;
    EXPECT_FALSE(end.progress) << path;
    // Each failure sets the shared error text, so it can be compared right after the job it
    // belongs to.
    EXPECT_EQ(manager->errorMessage.get(), text) << path;
    // The job fails straight from preparing, without the starting message, and so before any file
    // is made.
    EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, failed})) << path;
  }
  // These are the segments named by the refused playlists; a request for one would mean that
  // fetching began before the playlist was judged.
  EXPECT_EQ(server.requestCount("/segment.ts"), 0);
  EXPECT_EQ(server.requestCount("/all.ts"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  // A failed job with no file reveals the save folder instead.
  manager->openDownloadedFileLocation(server.url("/forbidden"));
  EXPECT_EQ(revealer.opened, std::vector<std::filesystem::path>{folder.path()});
  EXPECT_TRUE(revealer.revealed.empty());
}

TEST_F(M3U8DownloadManagerTest, PlaylistsAreReadOffTheMainLoop) {
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("A"));
  const Url url = server.url("/index.m3u8");
  // Keeps work handed to the worker from running, so anything that still moves must have run on
  // the main loop.
  clock.holdBackgroundWork();
  manager->start(url, std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return clock.heldBackgroundWorkCount() > 0; }));
  // Gives both loops the chance to do the reading wrongly; the state must still be the first one
  // afterwards.
  drainMainLoop();
  clock.runPending();
  EXPECT_EQ(state(url)->message, preparing) << "the playlist was read on the main loop";
  EXPECT_EQ(clock.heldBackgroundWorkCount(), 1u);
  clock.finishBackgroundWork();
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, saved);
  EXPECT_EQ(readFile(*state(url)->destination), "A");
}

TEST_F(M3U8DownloadManagerTest, ASegmentStreamsToTheFileAPieceAtATimeOffTheMainLoop) {
  std::string big;
  // Adds numbered pieces until the body reaches 1 MiB, so a lost or swapped piece changes the
  // contents.
  for (int i = 0; big.size() < 1024 * 1024; ++i) big += segmentBytes(i);
  server.serve("/index.m3u8", playlistReply("#EXTM3U\nbig.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/big.ts", segmentReply(big));
  const Url url = server.url("/index.m3u8");
  manager->start(url, "Big");
  // The playlist has been read by now, so the work held from here on belongs to the output file.
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == starting; }));
  const auto file = folder / "Big.ts";

  // Each write waits on the worker; meanwhile the main loop writes nothing
  // and the client reads nothing more, so one piece at a time is in memory.
  clock.holdBackgroundWork();
  int writes = 0;
  for (;;) {
    // Each round catches one operation, checks that nothing happens without it, and releases it.
    ASSERT_TRUE(spinUntil([&] { return clock.heldBackgroundWorkCount() > 0; }));
    const auto before = sizeOf(file);
    drainMainLoop();
    clock.runPending();
    // Still one operation after both loops have run: the next piece is not queued until this one
    // is written.
    EXPECT_EQ(clock.heldBackgroundWorkCount(), 1u);
    EXPECT_EQ(sizeOf(file), before) << "the file was written on the main loop";
    // The last operation is the flush and close, after "100%".
    const bool closing = state(url)->message == "100%";
    clock.finishBackgroundWork();
    if (closing) break;
    // Held again before the loops turn, so the next operation cannot slip through unseen.
    clock.holdBackgroundWork();
    ++writes;
  }
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, saved);
  // Sixteen writes for a little over 1 MiB means pieces of about 64 KiB on average, or smaller.
  EXPECT_GE(writes, 16) << "the segment was not written in pieces";
  // Compared as a boolean, so a failure does not print two strings of a megabyte each.
  EXPECT_TRUE(readFile(file) == big);
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "100%", saved}));
}

TEST_F(M3U8DownloadManagerTest, AStopInTheMiddleOfASegmentLeavesOnlyWholeSegments) {
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\nslow.ts\nc.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("A1"));
  // Half of it comes at once, the other half never while the test runs.
  server.serve("/slow.ts", Reply{.body = std::string(256 * 1024, 'S'), .parts = 2, .partInterval = 1h});
  const Url url = server.url("/index.m3u8");
  manager->start(url, "Half");
  const auto file = folder / "Half.ts";
  // The first segment has two bytes, so a larger size means that part of the second has reached
  // the disk.
  ASSERT_TRUE(spinUntil([&] { return sizeOf(file) > 2; })) << "the segment's first half was not written";
  manager->cancel(url);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, stoppedWithFile);
  // Waited for separately, as the cut back to two bytes need not be done when the job's end is
  // published.
  ASSERT_TRUE(spinUntil([&] { return sizeOf(file) == 2; }));
  EXPECT_EQ(readFile(file), "A1");
  EXPECT_EQ(server.requestCount("/c.ts"), 0);
}

TEST_F(M3U8DownloadManagerTest, ALiveWindowWhoseNumberingGoesBackWritesNothingOlder) {
  // Segments 5 to 9 are served too, so that asking for an old one would succeed and be seen in the
  // counts and the file.
  for (int i = 5; i <= 13; ++i) server.serve("/seg" + std::to_string(i) + ".ts", segmentReply(segmentBytes(i)));
  server.serve("/index.m3u8", playlistReply(sequencedPlaylist(10, 12, false)));
  const Url url = server.url("/index.m3u8");
  manager->start(url, "Numbered");
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == "Live \u00B7 3 segments"; }));

  // Segments 5 to 7 have new addresses but come before what was written.
  server.serve("/index.m3u8", playlistReply(sequencedPlaylist(5, 7, false)));
  // The wait is half the target duration: 2 gives one second.
  clock.advance(1s);
  // Two requests show that the refresh went out, and one pending job that it was handled and the
  // next wait has begun. The request count alone could be reached before the new playlist was
  // read.
  ASSERT_TRUE(spinUntil([&] { return server.requestCount("/index.m3u8") == 2 && clock.pendingCount() == 1; }));
  EXPECT_EQ(state(url)->message, "Live \u00B7 3 segments");

  // The window overlaps what was written: 12 is skipped and 13 is new. The end tag makes this the
  // last pass.
  server.serve("/index.m3u8", playlistReply(sequencedPlaylist(12, 13, true)));
  clock.advance(1s);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, saved);
  std::string expected;
  // 13 follows 12 directly, so the backward window neither added anything nor moved the point from
  // which new segments count.
  for (int i = 10; i <= 13; ++i) expected += segmentBytes(i);
  EXPECT_EQ(readFile(folder / "Numbered.ts"), expected);
  for (int i = 5; i <= 7; ++i) EXPECT_EQ(server.requestCount("/seg" + std::to_string(i) + ".ts"), 0) << i;
}

// The manager on a scripted client and a manual clock: for servers that
// send gigabytes, and for orderings a real server cannot time.
class ScriptedDownloadTest : public ::testing::Test {
protected:
  TemporaryDirectory folder;
  TemporaryDirectory settings;
  UserDefaults defaults{settings / "defaults.json"};
  // Stored before the manager is made: it reads its folder once, at start.
  const bool folderStored = defaults.setString(M3U8DownloadManager::saveFolderKey, folder.path().string());
  ScriptedHttpClient http;
  ManualScheduler clock;
  RecordingRevealer revealer;
  M3U8DownloadManager manager{{http, defaults, revealer, clock}};
};

// Bodies past the ceilings are never fetched whole.
TEST_F(ScriptedDownloadTest, PlaylistsAndSegmentsHaveACeilingWithTheirOwnSentences) {
  // Builds the error a client reports when a body passes its limit. The manager is expected to
  // replace this wording with its own.
  const auto tooLarge = [](std::size_t megabytes) {
    return HttpClient::Error{HttpClient::Error::Kind::tooLarge,
                             "The server sent more than " + std::to_string(megabytes) + " MB."};
  };

  manager.start(*Url::parse("http://media.example/huge.m3u8"), std::nullopt);
  clock.runPending();
  ASSERT_EQ(http.pending.size(), 1u);
  // The limit travels with the request, so the client can break off a body that is too long. A
  // playlist may take 64 MiB.
  EXPECT_EQ(http.pending[0].request.maximumBodySize, 64u * 1024 * 1024);
  http.fail(0, tooLarge(64));
  clock.runPending();
  EXPECT_EQ(manager.errorMessage.get(), "The playlist is larger than 64 MB.");

  const Url url = *Url::parse("http://media.example/index.m3u8");
  manager.start(url, "Huge");
  clock.runPending();
  // Answered requests stay in the list, so the second job's playlist is at index 1 and its
  // segments follow from index 2.
  ASSERT_EQ(http.pending.size(), 2u);
  ASSERT_TRUE(http.answer(1, "#EXTM3U\na.ts\nhuge.ts\n#EXT-X-ENDLIST\n"));
  clock.runPending();
  ASSERT_EQ(http.pending.size(), 3u);
  // A segment may take 1 << 30 bytes, which is 1024 MiB and matches the size reported below.
  EXPECT_EQ(http.pending[2].request.maximumBodySize, std::size_t{1} << 30);
  ASSERT_TRUE(http.answer(2, "AAAA"));
  clock.runPending();
  // The second segment is requested only after the first has been answered.
  ASSERT_EQ(http.pending.size(), 4u);
  EXPECT_EQ(http.pending[3].request.url.lastPathComponent(), "huge.ts");
  EXPECT_EQ(http.pending[3].request.maximumBodySize, std::size_t{1} << 30);
  http.fail(3, tooLarge(1024));
  clock.runPending();
  const auto end = manager.jobs.get().at(url.absoluteString());
  EXPECT_EQ(end.message, failed);
  EXPECT_EQ(manager.errorMessage.get(), "A video segment is larger than 1 GB, too large to download.");
  // The segment completed before the failure stays in the file.
  EXPECT_EQ(readFile(folder / "Huge.ts"), "AAAA");
}

TEST_F(ScriptedDownloadTest, AStopWhileThePlaylistIsReadCreatesNoFile) {
  const Url url = *Url::parse("http://media.example/index.m3u8");

  manager.start(url, "Orphan");
  clock.runPending();
  ASSERT_EQ(http.pending.size(), 1u);
  // The playlist is read on the worker and its result waits for the main
  // loop when the stop comes.
  ASSERT_TRUE(http.answer(0, "#EXTM3U\na.ts\n#EXT-X-ENDLIST\n"));
  // Comes after the answer but before the scheduler runs, so the job meets the stop with a good
  // playlist in hand.
  manager.cancel(url);
  clock.runPending();

  const auto end = manager.jobs.get().at(url.absoluteString());
  EXPECT_EQ(end.message, "Stopped");
  EXPECT_FALSE(end.destination);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no empty file is left behind";
  EXPECT_EQ(http.pending.size(), 1u) << "no segment is asked for";
}

TEST_F(M3U8DownloadManagerTest, KeyTagsWithoutEncryptionDownload) {
  // The method is written in small letters, so both the attribute's name and its value have to be
  // matched without regard to case.
  server.serve("/index.m3u8", playlistReply("#EXTM3U\n#EXT-X-KEY:method=none\na.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("A"));
  EXPECT_EQ(runToEnd(server.url("/index.m3u8")).message, saved);
}

TEST_F(M3U8DownloadManagerTest, ASegmentThatAnswers404FailsAndKeepsThePartialFile) {
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\nmissing.ts\nc.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("AAA"));
  server.serve("/c.ts", segmentReply("CCC"));
  const Url url = server.url("/index.m3u8");
  const auto end = runToEnd(url, "Partial");
  // The job ends at the first segment that fails and does not skip it, as a gap would spoil the
  // file without a sign.
  EXPECT_EQ(end.message, failed);
  ASSERT_TRUE(end.destination);
  // The state keeps the path of the partial file, so the user can still be taken to it.
  EXPECT_EQ(*end.destination, folder / "Partial.ts");
  EXPECT_FALSE(end.duration);
  EXPECT_EQ(readFile(*end.destination), "AAA");
  EXPECT_EQ(manager->errorMessage.get(), rejected);
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "33%", failed}));
  // The segment after the failed one is not requested.
  EXPECT_EQ(server.requestCount("/c.ts"), 0);

  // Unlike a failed job without a file, this one has something to select.
  manager->openDownloadedFileLocation(url);
  EXPECT_EQ(revealer.revealed, std::vector<std::filesystem::path>{folder / "Partial.ts"});

  // A later success leaves the earlier failure's text for the view to clear.
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\n#EXT-X-ENDLIST\n"));
  // An ended job can be started again under the same address. The partial file holds the name, so
  // the new download takes the next number.
  const auto again = runToEnd(url, "Partial");
  EXPECT_EQ(again.message, saved);
  EXPECT_EQ(*again.destination, folder / "Partial 2.ts");
  EXPECT_EQ(readFile(folder / "Partial.ts"), "AAA");
  EXPECT_EQ(manager->errorMessage.get(), rejected);
}

// A segment whose server hangs up before the last chunk is a lost
// connection, never the end of the segment.
TEST_F(M3U8DownloadManagerTest, ASegmentCutOffBeforeItsLastChunkFailsTheDownload) {
  const RawHttpServer cutting("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nBBBB\r\n");
  server.serve("/index.m3u8",
               playlistReply("#EXTM3U\na.ts\n" + cutting.url("/b.ts").absoluteString() + "\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("AAA"));
  const Url url = server.url("/index.m3u8");
  const auto end = runToEnd(url, "Cut");
  EXPECT_EQ(end.message, failed);
  EXPECT_EQ(manager->errorMessage.get(), "The network connection was lost.");
  ASSERT_TRUE(spinUntil([&] { return sizeOf(folder / "Cut.ts") == 3; }));
  EXPECT_EQ(readFile(folder / "Cut.ts"), "AAA") << "only whole segments are kept";
}

// How the first segment goes wrong, before any byte of the file is kept:
// the loopback server's reply, or raw bytes from a server that hangs up.
struct FirstSegmentCase {
  const char* name;
  Reply reply;
  const char* rawAnswer;
  const char* message;
};

void PrintTo(const FirstSegmentCase& c, std::ostream* out) { *out << c.name; }

class M3U8DownloadFirstSegmentTest : public M3U8DownloadManagerTest,
                                     public ::testing::WithParamInterface<FirstSegmentCase> {};

TEST_P(M3U8DownloadFirstSegmentTest, AFailureBeforeAnyByteWasKeptLeavesNoFile) {
  const RawHttpServer raw(GetParam().rawAnswer ? GetParam().rawAnswer : "");
  const std::string first = GetParam().rawAnswer ? raw.url("/a.ts").absoluteString() : "a.ts";
  server.serve("/index.m3u8", playlistReply("#EXTM3U\n" + first + "\nb.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", GetParam().reply);
  server.serve("/b.ts", segmentReply("BBB"));
  const Url url = server.url("/index.m3u8");
  const auto end = runToEnd(url, "Empty");
  EXPECT_EQ(end.message, failed);
  EXPECT_FALSE(end.destination) << "no file is offered";
  EXPECT_EQ(manager->errorMessage.get(), GetParam().message);
  EXPECT_TRUE(spinUntil([&] { return std::filesystem::is_empty(folder.path()); })) << "an empty file is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, M3U8DownloadFirstSegmentTest,
    ::testing::Values(FirstSegmentCase{"Rejected", Reply{.status = 404, .body = "missing"}, nullptr,
                                       "The stream server rejected the download request."},
                      FirstSegmentCase{"CutOff", Reply{},
                                       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part of it",
                                       "The network connection was lost."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(M3U8DownloadManagerTest, StartingARunningAddressAgainChangesNothing) {
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("A"));
  const Url url = server.url("/index.m3u8");
  manager->start(url, "Once");
  // start() publishes the first state before it returns, with no turn of either loop.
  EXPECT_EQ(state(url)->message, preparing);
  EXPECT_TRUE(state(url)->isActive);
  // Ignored as a whole: the running job keeps its name and no second playlist request goes out.
  manager->start(url, "Twice");
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, saved);
  EXPECT_EQ(server.requestCount("/index.m3u8"), 1);
  // Lists the whole folder, so a second file under any name would be noticed.
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder.path()), {}),
            std::vector<std::filesystem::path>{folder / "Once.ts"});
  // Ended jobs ignore a stop.
  manager->cancel(url);
  // A stop for an address without a job must not create one, as the last check confirms.
  manager->cancel(server.url("/never-started"));
  clock.runPending();
  EXPECT_EQ(state(url)->message, saved);
  EXPECT_FALSE(state(server.url("/never-started")));
}

TEST_F(M3U8DownloadManagerTest, AStopWhilePreparingEndsStoppedWithoutAFile) {
  server.serve("/index.m3u8", Reply{.neverAnswer = true});
  const Url url = server.url("/index.m3u8");
  manager->start(url, std::nullopt);
  // Makes sure the request has reached the server, so the stop meets a transfer under way and not
  // a job that has yet to ask.
  ASSERT_TRUE(spinUntil([&] { return server.requestCount("/index.m3u8") == 1; }));
  clock.advance(1500ms);
  manager->cancel(url);
  EXPECT_TRUE(state(url)->isActive) << "the stop is noticed by the job, not by cancel()";
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  const auto end = *state(url);
  EXPECT_EQ(end.message, "Stopped");
  EXPECT_FALSE(end.destination);
  // The duration is taken from the manual clock, which was moved by exactly 1.5 s.
  EXPECT_EQ(end.duration, 1.5);
  // A stop by the user is not a failure and leaves the error text alone.
  EXPECT_FALSE(manager->errorMessage.get());
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, "Stopped"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(M3U8DownloadManagerTest, ASegmentStoppedMidTransferLeavesNothingOfItInTheFile) {
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\nb.ts\nslow.ts\nd.ts\n#EXT-X-ENDLIST\n"));
  server.serve("/a.ts", segmentReply("A1"));
  server.serve("/b.ts", segmentReply("B2"));
  // The server takes the request but does not reply, so the job is waiting for this segment when
  // the stop comes.
  server.serve("/slow.ts", Reply{.body = "SLOW", .neverAnswer = true});
  const Url url = server.url("/index.m3u8");
  manager->start(url, "Slow");
  ASSERT_TRUE(spinUntil([&] { return server.requestCount("/slow.ts") == 1; }));
  clock.advance(3s);
  manager->cancel(url);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  const auto end = *state(url);
  EXPECT_EQ(end.message, stoppedWithFile);
  EXPECT_EQ(end.destination, folder / "Slow.ts");
  EXPECT_EQ(end.duration, 3.0);
  // An ended job that did not complete shows no progress, although 50% had been reached.
  EXPECT_FALSE(end.progress);
  EXPECT_EQ(readFile(folder / "Slow.ts"), "A1B2");
  EXPECT_FALSE(manager->errorMessage.get());
  // Four segments are listed, so each of the two written ones adds 25%.
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "25%", "50%", stoppedWithFile}));
  EXPECT_EQ(server.requestCount("/d.ts"), 0);
}

TEST_F(M3U8DownloadManagerTest, ALiveWindowSlidesUntilThePlaylistEnds) {
  for (int i = 1; i <= 6; ++i) server.serve("/live/seg" + std::to_string(i) + ".ts", segmentReply(segmentBytes(i)));
  // A live playlist has no known end, so its messages count segments instead of giving a
  // percentage.
  server.serve("/live/index.m3u8", playlistReply(numberedPlaylist(1, 3, false, 10)));
  const Url url = server.url("/live/index.m3u8");
  manager->start(url, "Live");
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == "Live \u00B7 3 segments"; }));

  // Target duration 10: the refresh comes after five seconds, not before.
  server.serve("/live/index.m3u8", playlistReply(numberedPlaylist(2, 4, false, 10)));
  // Half of ten seconds is five; one millisecond earlier nothing may be requested.
  clock.advance(4999ms);
  drainMainLoop();
  EXPECT_EQ(server.requestCount("/live/index.m3u8"), 1);
  clock.advance(1ms);
  // The window now lists 2 to 4, of which only 4 is new.
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == "Live \u00B7 4 segments"; }));
  EXPECT_EQ(server.requestCount("/live/index.m3u8"), 2);

  // Nothing new: nothing written or published, and it waits again.
  const auto before = histories[url.absoluteString()].size();
  clock.advance(5s);
  // The pending job is the next wait, so the unchanged playlist has been dealt with before the
  // history is compared.
  ASSERT_TRUE(spinUntil([&] { return server.requestCount("/live/index.m3u8") == 3 && clock.pendingCount() == 1; }));
  EXPECT_EQ(histories[url.absoluteString()].size(), before);

  // Segment 2 leaves and comes back; the window gains the end tag. The last
  // pass shows the on-demand form and never more than 100%: five and then six
  // written against five listed both give the same unchanged "100%" state.
  server.serve("/live/index.m3u8", playlistReply(numberedPlaylist(2, 6, true, 10)));
  clock.advance(5s);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  // The live count goes up by one with each written segment. The repeated 100% appears once, since
  // equal states are recorded once.
  EXPECT_EQ(messages(url), (std::vector<std::string>{preparing, starting, "Live \u00B7 1 segments",
                                                      "Live \u00B7 2 segments", "Live \u00B7 3 segments",
                                                      "Live \u00B7 4 segments", "100%", saved}));
  const auto end = *state(url);
  EXPECT_EQ(end.progress, 1.0);
  // Three waits of five seconds; the transfers take no time on the manual clock.
  EXPECT_EQ(end.duration, 15.0);
  std::string expected;
  for (int i = 1; i <= 6; ++i) expected += segmentBytes(i);
  EXPECT_EQ(readFile(folder / "Live.ts"), expected);
  // Overlapping windows list most segments several times, yet each is fetched once.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(server.requestCount("/live/seg" + std::to_string(i) + ".ts"), 1) << i;
}

TEST_F(M3U8DownloadManagerTest, ALiveStreamKeepsOnlyItsFirstInitSegment) {
  server.serve("/init1.mp4", segmentReply("INIT1"));
  server.serve("/init2.mp4", segmentReply("INIT2"));
  server.serve("/a.m4s", segmentReply("A"));
  server.serve("/b.m4s", segmentReply("B"));
  server.serve("/index.m3u8",
               playlistReply("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MAP:URI=\"init1.mp4\"\na.m4s\n"));
  const Url url = server.url("/index.m3u8");
  manager->start(url, "Fragments");
  // The init segment is written but not counted as a segment.
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == "Live \u00B7 1 segments"; }));
  // The refreshed window names another init segment, repeats the first fragment and adds one.
  server.serve("/index.m3u8",
               playlistReply("#EXTM3U\n#EXT-X-MAP:URI=\"init2.mp4\"\na.m4s\nb.m4s\n#EXT-X-ENDLIST\n"));
  // Target duration 1: one second.
  clock.advance(1s);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, saved);
  // The second init segment is left out, and so is the repeated fragment.
  EXPECT_EQ(readFile(folder / "Fragments.mp4"), "INIT1AB");
  EXPECT_EQ(server.requestCount("/init2.mp4"), 0);
}

TEST_F(M3U8DownloadManagerTest, AStopDuringTheLiveWaitEndsAtOnce) {
  server.serve("/seg1.ts", segmentReply(segmentBytes(1)));
  server.serve("/index.m3u8", playlistReply(numberedPlaylist(1, 1, false, 20)));
  const Url url = server.url("/index.m3u8");
  manager->start(url, std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == "Live \u00B7 1 segments"; }));
  // Half of 20 would be ten seconds, but the wait is held to six, so one millisecond is still
  // missing.
  clock.advance(5999ms);
  EXPECT_EQ(clock.pendingCount(), 1u) << "target duration 20 waits six seconds";
  // The clock is not moved after the stop, so the job must end without waiting for the refresh to
  // fall due.
  manager->cancel(url);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, stoppedWithFile);
  EXPECT_EQ(state(url)->duration, 5.999);
  EXPECT_EQ(readFile(folder / "HLS Video.ts"), segmentBytes(1));
  // Long past the time of the refresh, the playlist has still been requested only once: the wait
  // was cancelled with the job.
  clock.advance(1min);
  drainMainLoop();
  EXPECT_EQ(server.requestCount("/index.m3u8"), 1);
}

TEST_F(M3U8DownloadManagerTest, ARefreshThatTurns404FailsTheLiveJob) {
  server.serve("/seg1.ts", segmentReply(segmentBytes(1)));
  server.serve("/index.m3u8", playlistReply(numberedPlaylist(1, 1, false, 4)));
  const Url url = server.url("/index.m3u8");
  manager->start(url, std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return state(url)->message == "Live \u00B7 1 segments"; }));
  // Replaces the playlist after the first pass, so the job has already written a file when the
  // address goes bad.
  server.serve("/index.m3u8", Reply{404, "gone", "text/plain"});
  // Target duration 4 gives a wait of two seconds.
  clock.advance(2s);
  ASSERT_TRUE(spinUntil([&] { return ended(url); }));
  EXPECT_EQ(state(url)->message, failed);
  EXPECT_EQ(state(url)->destination, folder / "HLS Video.ts");
  EXPECT_EQ(manager->errorMessage.get(), rejected);
  // What was recorded before the failure is kept.
  EXPECT_EQ(readFile(folder / "HLS Video.ts"), segmentBytes(1));
}

TEST_F(M3U8DownloadManagerTest, AMissingSaveFolderFailsWithItsText) {
  server.serve("/index.m3u8", playlistReply("#EXTM3U\na.ts\n#EXT-X-ENDLIST\n"));
  const auto gone = folder / "gone";
  std::filesystem::create_directory(gone);
  chooser.answer = Url::fromFilePath(gone.string());
  manager->chooseSaveFolder(chooser);
  ASSERT_EQ(chooser.shown.size(), 1u);
  EXPECT_EQ(chooser.shown[0].title, "Choose HLS Download Folder");
  EXPECT_EQ(chooser.shown[0].acceptLabel, "Choose");
  EXPECT_TRUE(chooser.shown[0].chooseFolder);
  EXPECT_EQ(chooser.shown[0].initialFolder, Url::fromFilePath(folder.path().string()));
  clock.runPending();
  EXPECT_EQ(manager->saveFolder.get(), gone);
  EXPECT_EQ(defaults.string(M3U8DownloadManager::saveFolderKey), gone.string());

  std::filesystem::remove(gone);
  const auto end = runToEnd(server.url("/index.m3u8"));
  EXPECT_EQ(end.message, failed);
  EXPECT_FALSE(end.destination);
  EXPECT_EQ(manager->errorMessage.get(),
            "The selected download folder is no longer available. Choose another Save Folder.");
  EXPECT_EQ(server.requestCount("/a.ts"), 0);
}

TEST_F(M3U8DownloadManagerTest, ACancelledFolderChoiceChangesNothing) {
  manager->chooseSaveFolder(chooser);
  clock.runPending();
  EXPECT_EQ(manager->saveFolder.get(), folder.path());
  EXPECT_EQ(chooser.shown.size(), 1u);
}

TEST_F(M3U8DownloadManagerTest, AnUnknownAddressRevealsTheSaveFolder) {
  // No job exists for this address, so there is no file to select and the save folder opens.
  manager->openDownloadedFileLocation(server.url("/never.m3u8"));
  EXPECT_EQ(revealer.opened, std::vector<std::filesystem::path>{folder.path()});
}

TEST(M3U8DownloadManagerSaveFolderTest, AStoredFolderThatIsGoneFallsBackWithoutBeingRewritten) {
  TemporaryDirectory settings;
  UserDefaults defaults{settings / "defaults.json"};
  defaults.setString(M3U8DownloadManager::saveFolderKey, (settings / "gone").string());
  SoupHttpClient http;
  RecordingRevealer revealer;
  ManualScheduler clock;
  M3U8DownloadManager manager({http, defaults, revealer, clock});
  EXPECT_NE(manager.saveFolder.get(), settings / "gone");
  EXPECT_TRUE(std::filesystem::exists(manager.saveFolder.get()));
  EXPECT_EQ(defaults.string(M3U8DownloadManager::saveFolderKey), (settings / "gone").string());
}
