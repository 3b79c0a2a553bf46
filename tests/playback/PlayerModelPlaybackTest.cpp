// The playback model on the real parts users meet: libmpv playing clips made
// by ffmpeg, and IPTV lists fetched from a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>

#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/RawHttpServer.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"

using namespace std::chrono_literals;

namespace {

// The clips are made once for the suite and shared by path, while each test gets its own player,
// HTTP client, chooser, model and server, so no play state carries over.
class PlayerModelPlaybackTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    media = std::make_unique<TemporaryDirectory>();
    // Three seconds at 320 by 180, which is 16:9; the length, end time and aspect expected below
    // depend on these numbers.
    videoClip = makeVideoClip(media->path(), 3, 320, 180);
    audioClip = makeAudioClip(media->path(), 2);
    liveHls = makeLiveHls(media->path());
  }
  static void TearDownTestSuite() { media.reset(); }

  static inline std::unique_ptr<TemporaryDirectory> media;
  static inline std::filesystem::path videoClip;
  static inline std::filesystem::path audioClip;
  static inline std::filesystem::path liveHls;

  MpvMediaPlayer player{MpvMediaPlayer::Options{"null", "null"}};
  SoupHttpClient http;
  ScriptedFileChooser chooser;
  // Declared after the player, client and chooser it is built from, so it is constructed after
  // them and destroyed before them.
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  TestHttpServer server;
};

}  // namespace

TEST_F(PlayerModelPlaybackTest, AVideoClipPlaysWithItsLengthAndAspect) {
  model.play(fileUrl(videoClip), std::nullopt, LiveStream::no);
  EXPECT_TRUE(model.isPlaying.get());
  ASSERT_TRUE(runMainLoopUntil([&] { return model.currentTime.get() > 0.5; }));
  EXPECT_NEAR(model.duration.get(), 3.0, 0.2);
  EXPECT_NEAR(model.videoAspectRatio.get(), 16.0 / 9.0, 0.01);
  // The aspect carries the id of the load it belongs to, so a reader can tell it from one left by
  // an earlier item.
  EXPECT_EQ(model.videoAspectMediaLoadID.get(), model.mediaLoadID.get());
  EXPECT_TRUE(model.isPlaying.get());

  model.togglePlayback();
  EXPECT_FALSE(model.isPlaying.get());
  // Seeking while paused keeps the time at the start: about 0.5 minus 10 is limited to 0, and
  // running playback could pass 0.1 before the check.
  model.skip(-10);
  ASSERT_TRUE(runMainLoopUntil([&] { return model.currentTime.get() < 0.1; }));

  model.togglePlayback();
  ASSERT_TRUE(runMainLoopUntil([&] { return !model.isPlaying.get(); }, 10s)) << "the clip ends";
  EXPECT_NEAR(model.currentTime.get(), 3.0, 0.3);
}

TEST_F(PlayerModelPlaybackTest, AnAudioClipNeverPublishesAnAspect) {
  model.play(fileUrl(audioClip), std::nullopt, LiveStream::no);
  ASSERT_TRUE(runMainLoopUntil([&] { return model.currentTime.get() > 0.5; }));
  // The wait above shows that the clip really runs, so 0 means there is no aspect, not one still
  // on its way.
  EXPECT_EQ(model.videoAspectRatio.get(), 0);
  EXPECT_FALSE(model.videoAspectMediaLoadID.get());
}

TEST_F(PlayerModelPlaybackTest, ALoadThatFailsEndsPlayingWithoutBuffering) {
  for (const char* address : {"http://127.0.0.1:1/live.m3u8", "av://lavfi/testsrc", "ftp://127.0.0.1/clip.mp4"}) {
    SCOPED_TRACE(address);
    ASSERT_TRUE(Url::parse(address));
    const Url unplayable = *Url::parse(address);
    // Opened as live because the buffering indicator appears for live streams only; otherwise the
    // check on it would prove nothing.
    model.play(unplayable, std::nullopt, LiveStream::yes);
    EXPECT_TRUE(model.isPlaying.get());
    ASSERT_TRUE(runMainLoopUntil([&] { return !model.isPlaying.get(); }));
    // The condition never holds, so this just runs the loop for 600 ms, past the 450 ms delay of
    // the buffering indicator; one still pending would have shown by then.
    runMainLoopUntil([] { return false; }, 600ms);
    EXPECT_FALSE(model.isBuffering.get());
    EXPECT_FALSE(model.errorMessage.get());
    EXPECT_EQ(model.currentURL.get(), unplayable);
  }
}

TEST_F(PlayerModelPlaybackTest, ALiveStreamPublishesNoLengthWhileItsTimeRuns) {
  server.serveDirectory("/hls", liveHls.parent_path());
  model.openRemote(server.url("/hls/" + liveHls.filename().string()).absoluteString(), "Live");
  EXPECT_TRUE(model.isLiveStream.get());
  ASSERT_TRUE(runMainLoopUntil([&] { return model.currentTime.get() > 1.0; }, 20s));
  EXPECT_EQ(model.duration.get(), 0);
  model.skip(-5);  // with no known length only the start bounds the seek
  EXPECT_EQ(model.title.get(), "Live");
}

TEST_F(PlayerModelPlaybackTest, AnIPTVListIsFetchedAndPublished) {
  server.serve("/lists/tv.m3u",
               {200, "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Channel\nch1/index.m3u8\n", "audio/x-mpegurl"});
  model.openRemote(server.url("/lists/tv.m3u").absoluteString(), std::nullopt);
  // The loading state is set within the call itself, so the wait that follows cannot end before
  // the load has begun.
  EXPECT_TRUE(model.isLoading.get());
  ASSERT_TRUE(runMainLoopUntil([&] { return !model.isLoading.get(); }));
  ASSERT_EQ(model.playlist->size(), 1u);
  // A relative entry is resolved against the list's own address: ch1/index.m3u8 in /lists/tv.m3u
  // becomes /lists/ch1/index.m3u8.
  EXPECT_EQ(model.playlist->front().url, server.url("/lists/ch1/index.m3u8"));
  EXPECT_EQ(model.title.get(), "IPTV Playlist");
  EXPECT_FALSE(model.errorMessage.get());
}

TEST_F(PlayerModelPlaybackTest, ASlowListOvertakenByANewerOneIsNeverPublished) {
  server.serve("/slow.m3u", {200, "#EXTINF:-1,Slow\nhttp://h.example.com/slow\n", "audio/x-mpegurl", 400ms});
  server.serve("/newer.m3u", {200, "#EXTINF:-1,Newer\nhttp://h.example.com/newer\n", "audio/x-mpegurl", 800ms});
  model.openRemote(server.url("/slow.m3u").absoluteString(), std::nullopt);
  model.openRemote(server.url("/newer.m3u").absoluteString(), "Newer List");
  // The slow one answers first, while the newer one still loads.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/newer.m3u") == 1; }));
  // Counted from the newer request, 500 ms lies after the slow answer at 400 ms and before the
  // newer one at 800 ms, so the superseded answer has come in while the current load is still
  // open.
  runMainLoopUntil([] { return false; }, 500ms);
  EXPECT_TRUE(model.isLoading.get());
  EXPECT_TRUE(model.playlist->empty());
  ASSERT_TRUE(runMainLoopUntil([&] { return !model.isLoading.get(); }));
  ASSERT_EQ(model.playlist->size(), 1u);
  EXPECT_EQ(model.playlist->front().name, "Newer");
  EXPECT_EQ(model.title.get(), "Newer List");
}

TEST_F(PlayerModelPlaybackTest, ListFailuresGiveTheirSentences) {
  server.serve("/missing.m3u", {404, "not here"});
  server.serve("/empty.m3u", {200, "#EXTM3U\n# nothing to play\n"});
  server.serve("/silent.m3u", {200, "", "audio/x-mpegurl", 0ms, true});
  // Without a short limit the silent server would hold the test for the model's normal request
  // timeout.
  model.setRemoteListTimeoutForTesting(300ms);
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"/missing.m3u", "Could not open playlist: "},
      {"/empty.m3u", "Could not open playlist: No playable address was found in the playlist."},
      {"/silent.m3u", "Could not open playlist: The request timed out."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    model.openRemote(server.url(c.path).absoluteString(), std::nullopt);
    ASSERT_TRUE(runMainLoopUntil([&] { return !model.isLoading.get(); }));
    ASSERT_TRUE(model.errorMessage.get());
    EXPECT_TRUE(model.errorMessage.get()->starts_with(c.message)) << *model.errorMessage.get();
    EXPECT_TRUE(model.playlist->empty());
  }
}

// The server hangs up after a whole entry, before the chunk that ends the body.
TEST_F(PlayerModelPlaybackTest, AListCutOffBeforeItsLastChunkIsALostConnection) {
  // The chunk size 2f is 47 bytes, exactly the three lines of the list, and the final zero-size
  // chunk is left out. The text received would parse as a good list of one entry, so only the
  // missing end tells that it was cut off.
  const RawHttpServer cutting("HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "2f\r\n#EXTM3U\n#EXTINF:-1,Channel One\nhttp://a/1.m3u8\n\r\n");
  model.openRemote(cutting.url("/tv.m3u").absoluteString(), std::nullopt);
  ASSERT_TRUE(runMainLoopUntil([&] { return !model.isLoading.get(); }));
  EXPECT_EQ(model.errorMessage.get(), "Could not open playlist: The network connection was lost.");
  EXPECT_TRUE(model.playlist->empty());
}
