/*
 * Drives a real mpv player through the media player's public calls, with clips made on the spot, a
 * local HTTP server and null outputs. Some effects of a call, such as the rate after a pause, are
 * visible as soon as it returns, while loading, failures found by mpv and change signals arrive
 * through the main loop; the tests check the first kind directly and wait for the second. The
 * fixture records status changes and time jumps from the signals, so a test can compare what was
 * announced with what the player says. mpv's own properties are read to confirm that a request
 * really reached it, or never did.
 */
#include "platform/MpvMediaPlayer.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"

namespace {

using Status = MediaPlayer::TimeControlStatus;

// Throws (and so fails the test) when `text` is no address.
Url url(const std::string& text) { return Url::parse(text).value(); }

class MpvMediaPlayerTest : public testing::Test {
protected:
  MpvMediaPlayerTest() {
    // The handler reads the status from the player at the time of the signal, and repeats of the
    // last one are dropped, so the list holds changes only.
    player.signalTimeControlStatusChanged().connect([this] {
      const Status status = player.timeControlStatus();
      if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
    });
    player.signalTimeJumped().connect([this] { ++timeJumps; });
  }

  // Waits until mpv has opened the current item and shows its first frame.
  bool waitUntilReady() {
    // A failure ends the wait as well, so an item that cannot load returns false without using up
    // the time limit. This does not suit a live stream, whose duration stays 0.
    return waitFor([this] { return player.currentItemFailed() || player.duration() > 0; }) &&
           !player.currentItemFailed();
  }

  // Makes the clip on first use and keeps its path, so tests that need no video do not pay for it.
  // It lasts 3 seconds at 320 by 240, the numbers the tests compare with.
  const std::filesystem::path& videoClip() {
    if (videoClip_.empty()) videoClip_ = makeVideoClip(directory.path(), 3, 320, 240);
    return videoClip_;
  }

  TemporaryDirectory directory;
  // The null outputs let mpv play without a window or a sound device.
  MpvMediaPlayer player{{.videoOutput = "null", .audioOutput = "null"}};
  std::vector<Status> statuses;
  int timeJumps = 0;

private:
  std::filesystem::path videoClip_;
};

TEST_F(MpvMediaPlayerTest, PlaysAVideoClipFromWaitingToPlaying) {
  player.replaceCurrentItem(fileUrl(videoClip()));
  player.play();
  EXPECT_TRUE(player.hasCurrentItem());
  EXPECT_EQ(player.rate(), 1.0);
  // No main loop turn has passed since play, so the item cannot count as playing yet.
  EXPECT_EQ(player.timeControlStatus(), Status::waitingToPlay);

  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), Status::waitingToPlay);
  EXPECT_EQ(statuses.back(), Status::playing);
  // The exact number of jumps while loading is left open; tests about later jumps take a count
  // first.
  EXPECT_GE(timeJumps, 1);

  EXPECT_NEAR(player.duration(), 3.0, 0.1);
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{320, 240}));
  const double started = player.currentTime();
  // Shows that the clock really runs, which the playing status alone would not prove.
  EXPECT_TRUE(waitFor([&] { return player.currentTime() > started + 0.5; }));
  EXPECT_FALSE(player.currentItemFailed());
}

TEST_F(MpvMediaPlayerTest, PlaysOverHttpWhateverTheLetterCaseOfTheScheme) {
  TestHttpServer server;
  server.serveDirectory("/media", directory.path());
  const std::string path = "/media/" + videoClip().filename().string();
  for (const std::string scheme : {"http", "HTTP"}) {
    SCOPED_TRACE(scheme);
    player.replaceCurrentItem(url(scheme + "://127.0.0.1:" + std::to_string(server.port()) + path));
    player.play();
    ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
    EXPECT_NEAR(player.duration(), 3.0, 0.1);
    EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{320, 240}));
  }
  // At least one request for each of the two rounds. A player may fetch one file in several
  // requests, so the count has only a lower bound.
  EXPECT_GE(server.requestCount(path), 2);
}

TEST_F(MpvMediaPlayerTest, PauseStopsTheRateAndReachesMpv) {
  player.replaceCurrentItem(fileUrl(videoClip()));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));

  player.pause();
  // Rate, status and mpv's flag are right as soon as pause returns, whereas the signal is waited
  // for below.
  EXPECT_EQ(player.rate(), 0.0);
  EXPECT_EQ(player.timeControlStatus(), Status::paused);
  EXPECT_EQ(player.flagProperty("pause"), true);
  EXPECT_TRUE(waitFor([this] { return !statuses.empty() && statuses.back() == Status::paused; }));

  player.play();
  EXPECT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  EXPECT_EQ(player.flagProperty("pause"), false);
}

TEST_F(MpvMediaPlayerTest, PauseRequestedBeforeTheItemCarriesOverToIt) {
  // There is no item yet, so the player has to remember the request and apply it to the next one.
  player.pause();
  player.replaceCurrentItem(fileUrl(videoClip()));
  ASSERT_TRUE(waitUntilReady());
  EXPECT_EQ(player.timeControlStatus(), Status::paused);
  EXPECT_EQ(player.rate(), 0.0);
  EXPECT_EQ(player.flagProperty("pause"), true);

  // And after a paused item is replaced, the next one is paused too.
  player.replaceCurrentItem(fileUrl(makeAudioClip(directory.path(), 2)));
  // Readiness comes from the duration, not from playing, since a paused item never reaches that
  // status.
  ASSERT_TRUE(waitUntilReady());
  EXPECT_EQ(player.timeControlStatus(), Status::paused);
  EXPECT_EQ(player.flagProperty("pause"), true);
}

TEST_F(MpvMediaPlayerTest, SeekLandsExactlyOnTheAskedTime) {
  player.pause();
  player.replaceCurrentItem(fileUrl(videoClip()));
  ASSERT_TRUE(waitUntilReady());

  // Loading can count jumps of its own, so the test waits for one beyond this number. The position
  // is checked in the same wait, as either could be seen before the other.
  const int jumpsBefore = timeJumps;
  player.seek(2.0);
  ASSERT_TRUE(waitFor([&] { return timeJumps > jumpsBefore && std::abs(player.currentTime() - 2.0) < 0.05; }));
  EXPECT_NEAR(player.currentTime(), 2.0, 0.05);
}

TEST_F(MpvMediaPlayerTest, EndOfTheItemDropsTheRateAndKeepsTheItem) {
  player.replaceCurrentItem(fileUrl(videoClip()));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  // Leaves about half a second of the 3 second clip to play before the end.
  player.seek(2.5);

  ASSERT_TRUE(waitFor([this] { return player.rate() == 0.0; }));
  // Tells a real end of file from a rate that fell to zero through a failure or a pause.
  EXPECT_EQ(player.flagProperty("eof-reached"), true);
  EXPECT_EQ(player.timeControlStatus(), Status::paused);
  EXPECT_TRUE(player.hasCurrentItem());
  EXPECT_FALSE(player.currentItemFailed());
  EXPECT_NEAR(player.duration(), 3.0, 0.1);
  EXPECT_EQ(statuses.back(), Status::paused);
  // Play does not rewind an ended item.
  player.play();
  EXPECT_EQ(player.rate(), 0.0);
}

TEST_F(MpvMediaPlayerTest, AudioOnlyClipHasNoPresentationSize) {
  player.replaceCurrentItem(fileUrl(makeAudioClip(directory.path(), 2)));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  // No picture is reported as 0 by 0, the same value as before an item has loaded, so it is read
  // once the clip is playing.
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{0, 0}));
  EXPECT_NEAR(player.duration(), 2.0, 0.1);
}

TEST_F(MpvMediaPlayerTest, PresentationSizeFollowsTheReplacedItem) {
  player.replaceCurrentItem(fileUrl(videoClip()));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.presentationSize().width == 320; }));

  player.replaceCurrentItem(fileUrl(makeVideoClip(directory.path(), 2, 176, 144)));
  // The old size must go at once: until the new clip has loaded, 320 by 240 would describe the
  // wrong item.
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{0, 0}));
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{176, 144}));
  EXPECT_NEAR(player.duration(), 2.0, 0.1);
}

TEST_F(MpvMediaPlayerTest, ItemsThatCannotLoadEndFailedAndPaused) {
  TestHttpServer server;
  writeFile(directory / "notes.txt", "Nothing here is a picture or a sound.\n");
  // Four ways to fail: no connection, an error from the server, no such file, and a file that
  // opens but holds no media. Each must end in the same state.
  const std::vector<std::pair<std::string, Url>> cases = {
      {"unreachable address", url("http://127.0.0.1:1/x.mp4")},
      {"answer 404", server.url("/missing.mp4")},
      {"missing file", fileUrl(directory / "missing.mp4")},
      {"not media", fileUrl(directory / "notes.txt")},
  };
  for (const auto& [name, address] : cases) {
    SCOPED_TRACE(name);
    // Drops the paused status left by the round before, which would otherwise satisfy the last
    // wait of this one.
    statuses.clear();
    player.replaceCurrentItem(address);
    player.play();
    // These addresses are of kinds the player accepts, so the failure is known only after mpv has
    // tried them.
    EXPECT_EQ(player.timeControlStatus(), Status::waitingToPlay);
    ASSERT_TRUE(waitFor([this] { return player.currentItemFailed(); }));
    // A failed item stays current, which keeps failure apart from having no item.
    EXPECT_TRUE(player.hasCurrentItem());
    EXPECT_EQ(player.rate(), 0.0);
    EXPECT_EQ(player.timeControlStatus(), Status::paused);
    EXPECT_EQ(player.duration(), 0.0);
    EXPECT_TRUE(waitFor([this] { return !statuses.empty() && statuses.back() == Status::paused; }));
  }
}

// These addresses are refused by the player itself, so the failure is there when the calls return,
// without waiting for mpv. Several of them name sources mpv could play by itself, such as a
// generated test picture or an edit list of the real clip, so relying on mpv to fail would not do.
TEST_F(MpvMediaPlayerTest, OtherSchemesNeverReachMpv) {
  const std::vector<std::string> addresses = {
      "av:lavfi:testsrc",
      "lavfi://testsrc",
      "edl://" + videoClip().string() + ",0,1",
      "lavf://" + videoClip().string(),
      "memory://abc",
      "data:video/mp4;base64,AAAA",
      "ftp://127.0.0.1/x.mp4",
      "udp://127.0.0.1:1234",
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    statuses.clear();
    player.replaceCurrentItem(url(address));
    player.play();
    EXPECT_TRUE(player.hasCurrentItem());
    EXPECT_TRUE(player.currentItemFailed());
    // Calling play on a refused item must not raise the rate.
    EXPECT_EQ(player.rate(), 0.0);
    EXPECT_EQ(player.timeControlStatus(), Status::paused);
    // An empty playlist shows that the address was not handed to mpv.
    EXPECT_EQ(player.integerProperty("playlist-count"), 0);
    // The failure is announced too, on the next turn of the main loop.
    EXPECT_TRUE(waitFor([this] { return !statuses.empty(); }));
    EXPECT_EQ(statuses.back(), Status::paused);
  }
}

TEST_F(MpvMediaPlayerTest, OtherSchemeReplacingAPlayingItemStopsIt) {
  player.replaceCurrentItem(fileUrl(videoClip()));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));

  player.replaceCurrentItem(url("av:lavfi:testsrc"));
  EXPECT_TRUE(player.currentItemFailed());
  // Refusing the new address is not enough: the clip that was playing must leave mpv too, or it
  // would go on under a failed item.
  EXPECT_EQ(player.integerProperty("playlist-count"), 0);
  EXPECT_TRUE(waitFor([this] { return player.flagProperty("idle-active") == true; }));
}

TEST_F(MpvMediaPlayerTest, NewItemClearsAFailureAndStaleEndsAreIgnored) {
  player.replaceCurrentItem(fileUrl(directory / "missing.mp4"));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.currentItemFailed(); }));

  // The failed item's end is already in; the new one starts clean.
  player.replaceCurrentItem(fileUrl(videoClip()));
  // Checked before the main loop runs, so the replacement itself has to clear the failure.
  EXPECT_FALSE(player.currentItemFailed());
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));

  // Replacing a playing item ends it under its own id, which must not touch
  // the failure of the next.
  player.replaceCurrentItem(fileUrl(directory / "missing.mp4"));
  ASSERT_TRUE(waitFor([this] { return player.currentItemFailed(); }));
  // Replaced again at once, so the end of this item can arrive while the clip is already current.
  // Counting it against the clip would mark a good item as failed.
  player.replaceCurrentItem(url("http://127.0.0.1:1/x.mp4"));
  player.replaceCurrentItem(fileUrl(videoClip()));
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  EXPECT_FALSE(player.currentItemFailed());
}

TEST_F(MpvMediaPlayerTest, APlaylistAddressIsFollowedToItsEntry) {
  // mpv opens a playlist by putting its entries in its place; the item is
  // then the entry, not a failure.
  const auto playlist = directory / "list.m3u";
  writeFile(playlist, "#EXTM3U\n" + videoClip().string() + "\n");
  player.replaceCurrentItem(fileUrl(playlist));
  player.play();
  // Waits for either outcome, so a wrong refusal shows up in the next check and not as a timeout.
  ASSERT_TRUE(waitFor([this] { return player.currentItemFailed() || player.timeControlStatus() == Status::playing; }));
  EXPECT_FALSE(player.currentItemFailed());
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{320, 240}));
}

// A playlist mpv opens leads only where any list may: to web addresses, and
// from a local list also to regular files, never to mpv's own schemes (an
// edit list that plays pieces of other files) nor to a folder.
TEST_F(MpvMediaPlayerTest, APlaylistsEntriesOpenOnlyWhereAListMayLead) {
  TestHttpServer server;
  server.serveDirectory("/media", directory.path());
  const std::string clip = videoClip().string();
  std::filesystem::create_directory(directory / "folder");
  // The folder holds a playable clip, so its entry fails because folders are refused and not
  // because there was nothing to play.
  std::filesystem::copy_file(clip, directory / "folder" / "inside.mp4");
  // One playlist entry and whether it may play from a list on disk and from the same list served
  // over HTTP. The path of the clip, for instance, may play from the local list but not from the
  // web, where a list could otherwise reach into the user's files.
  struct Case {
    std::string entry;
    bool fromLocalList;
    bool fromWebList;
  } cases[] = {
      {server.url("/media/" + videoClip().filename().string()).absoluteString(), true, true},
      {clip, true, false},
      {fileUrl(clip).absoluteString(), true, false},
      {"edl://" + clip + ",0,2", false, false},
      {"av://lavfi:testsrc=size=320x240", false, false},
      {(directory / "folder").string(), false, false},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string name = "list" + std::to_string(++number) + ".m3u";
    writeFile(directory / name, "#EXTM3U\n" + c.entry + "\n");
    // Both rounds use the same file, since the server hands out the folder the lists are written
    // to. Just the place the list came from differs.
    for (const bool local : {true, false}) {
      SCOPED_TRACE(c.entry + (local ? " from a local list" : " from a list on the web"));
      player.replaceCurrentItem(local ? fileUrl(directory / name) : server.url("/media/" + name));
      player.play();
      ASSERT_TRUE(
          waitFor([this] { return player.currentItemFailed() || player.timeControlStatus() == Status::playing; }));
      // The table says what may play, hence the negation: the clip's path gives false for the
      // local list and true for the web one.
      EXPECT_EQ(player.currentItemFailed(), !(local ? c.fromLocalList : c.fromWebList));
      // Returns the status to paused, so the next wait cannot be met by the clip that was just
      // playing.
      player.removeCurrentItem();
    }
  }
}

TEST_F(MpvMediaPlayerTest, RemovingTheItemStopsPlayback) {
  player.replaceCurrentItem(fileUrl(videoClip()));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));

  const int jumpsBefore = timeJumps;
  player.removeCurrentItem();
  // The player's own state is reset when the call returns; the signals and mpv's idle state follow
  // on the main loop.
  EXPECT_FALSE(player.hasCurrentItem());
  EXPECT_FALSE(player.currentItemFailed());
  EXPECT_EQ(player.rate(), 0.0);
  EXPECT_EQ(player.timeControlStatus(), Status::paused);
  EXPECT_EQ(player.currentTime(), 0.0);
  EXPECT_EQ(player.duration(), 0.0);
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{0, 0}));
  // Removing an item counts as a time jump, since the position falls back to 0.
  EXPECT_TRUE(waitFor([&] { return timeJumps > jumpsBefore && statuses.back() == Status::paused; }));
  EXPECT_TRUE(waitFor([this] { return player.flagProperty("idle-active") == true; }));

  // Without an item a seek has nothing to act on.
  player.seek(1.0);
  EXPECT_EQ(player.currentTime(), 0.0);
}

TEST_F(MpvMediaPlayerTest, LiveStreamHasNoDurationWhileTimeRuns) {
  // The server hands out the playlist's own folder, so the segments it names can be fetched from
  // beside it.
  const auto playlist = makeLiveHls(directory.path());
  TestHttpServer server;
  server.serveDirectory("/live", playlist.parent_path());

  player.replaceCurrentItem(server.url("/live/" + playlist.filename().string()));
  player.play();
  ASSERT_TRUE(waitFor([this] { return player.timeControlStatus() == Status::playing; }));
  const double started = player.currentTime();
  ASSERT_TRUE(waitFor([&] { return player.currentTime() > started + 0.5; }));

  // A duration of 0 stands for unknown, although the stream is playing and its clock has moved on.
  EXPECT_EQ(player.duration(), 0.0);
  // mpv does report a length, of what it has buffered; it is not the item's.
  EXPECT_GT(player.doubleProperty("duration").value_or(0), 0);
  EXPECT_EQ(player.flagProperty("seekable"), false);
  EXPECT_EQ(player.presentationSize(), (MediaPlayer::PresentationSize{160, 120}));
  EXPECT_GT(server.requestCount("/live/" + playlist.filename().string()), 0);
}

TEST_F(MpvMediaPlayerTest, VolumeAndMuteReachMpv) {
  // The volume runs from 0 to 1 and mpv's from 0 to 100, so 0.25 becomes 25. Values outside the
  // range are held at its ends: 1.5 gives 100 and -1 gives 0.
  const struct {
    float volume;
    double percent;
  } volumes[] = {{0.25f, 25}, {1.0f, 100}, {0.0f, 0}, {1.5f, 100}, {-1.0f, 0}};
  for (const auto& entry : volumes) {
    SCOPED_TRACE(entry.volume);
    player.setVolume(entry.volume);
    // Stops the test if mpv gives no value, as the next line reads the optional without asking.
    ASSERT_TRUE(player.doubleProperty("volume"));
    EXPECT_NEAR(*player.doubleProperty("volume"), entry.percent, 1e-6);
  }
  player.setMuted(true);
  EXPECT_EQ(player.flagProperty("mute"), true);
  player.setMuted(false);
  EXPECT_EQ(player.flagProperty("mute"), false);
}

TEST(MpvMediaPlayerLifetimeTest, DestroyingWhileMpvIsBusyIsSafe) {
  TemporaryDirectory directory;
  const auto clip = makeVideoClip(directory.path(), 1, 64, 48);
  // Each round destroys the player at an earlier stage: the first once it has played, the second
  // after one drain of the main loop, the third right after play.
  for (int round = 0; round < 3; ++round) {
    auto player = std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Options{.videoOutput = "null", .audioOutput = "null"});
    bool played = false;
    player->signalTimeControlStatusChanged().connect(
        [&] { played = played || player->timeControlStatus() == MediaPlayer::TimeControlStatus::playing; });
    player->replaceCurrentItem(*Url::fromFilePath(clip.string()));
    player->play();
    // Later rounds go away sooner, with mpv's wakeups and our sources in flight.
    if (round == 0) {
      ASSERT_TRUE(waitFor([&] { return played; }));
    }
    if (round == 1) drainMainLoop();
    player.reset();
    // Runs what is still queued after the player is gone, so a source that outlived it would fire
    // here, inside the test.
    drainMainLoop();
  }
}

}  // namespace
