/*
 * Checks the playback model's rules on scripted players, HTTP answers, file panels and web pages,
 * with time that moves only when a test says so. A test sets the scripted player's fields or
 * answers a pending request, calls run(), then reads the model's published properties. Checks made
 * before run() see only what a call does at once; queued answers and timers show after it. Several
 * tests start one source and overtake it with another, because a late answer must not change what
 * the newer request has set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

#include "support/ManualScheduler.h"
#include "platform/Text.h"
#include "playback/PlayerModel.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedMediaPlayer.h"
#include "support/TemporaryDirectory.h"
#include "support/UnixSocketFile.h"

using namespace std::chrono_literals;

namespace {

// Dereferences the parse result unchecked, so it is only for addresses known to parse; tests of
// invalid input hand the raw text to openRemote.
Url url(std::string_view text) { return *Url::parse(text); }

// Turns each call into one line of text, in order, so a test can compare a whole sequence at once.
// Numbers keep a decimal, so skip(-20) is recorded as "skip -20.0".
struct RecordingWebPlayer final : WebPlayerRegistry {
  void togglePlayback() override { calls.push_back("toggle"); }
  void skip(double seconds) override { calls.push_back("skip " + Text::formatNumber(seconds)); }
  void setVolume(double volume) override { calls.push_back("volume " + Text::formatNumber(volume)); }
  void setMuted(bool muted) override { calls.push_back(muted ? "mute" : "unmute"); }
  std::vector<std::string> calls;
};

class PlayerModelTest : public ::testing::Test {
protected:
  // The model gets plain pointers to the two recorders. They are declared before the model and so
  // are destroyed after it.
  PlayerModelTest() { model.setWebPlayerRegistries(&youtube, &okVideo); }

  // Lets the model's next-turn jobs and timers run for `duration`. Background
  // work (reading a list) runs inline here, so its answer, like a panel's,
  // comes with the next run().
  void run(Scheduler::Duration duration = 0ms) { scheduler.advance(duration); }

  // Comes first because the chooser and the model are both built on it. Sharing one scheduler is
  // what lets a single run() deliver a panel's answer and the model's reaction to it.
  ManualScheduler scheduler;
  ScriptedMediaPlayer player;
  ScriptedHttpClient http;
  ScriptedFileChooser chooser{scheduler};
  RecordingWebPlayer youtube;
  RecordingWebPlayer okVideo;
  PlayerModel model{{player, http, chooser, scheduler}};
};

}  // namespace

TEST_F(PlayerModelTest, ANewModelHasNoSource) {
  EXPECT_EQ(model.title.get(), "Velmora");
  EXPECT_EQ(model.volume.get(), 1.0);
  EXPECT_FALSE(model.isMuted.get());
  EXPECT_EQ(model.videoAspectRatio.get(), 0);
  EXPECT_FALSE(model.videoAspectMediaLoadID.get());
  EXPECT_FALSE(model.currentURL.get());
  EXPECT_FALSE(model.isPlaying.get());
}

TEST_F(PlayerModelTest, PlayStartsANewLoadWithItsTitle) {
  // A given name is used exactly as it is, even when empty or padded with spaces. Without one the
  // title is the last part of the address with its escapes decoded, so My%20Clip.mp4 gives "My
  // Clip.mp4". The byte %FF is not valid UTF-8, so that row falls back to the whole address.
  struct Case {
    const char* address;
    std::optional<std::string> displayName;
    const char* title;
  } cases[] = {
      {"file:///tmp/My%20Clip.mp4", std::nullopt, "My Clip.mp4"},
      {"file:///tmp/My%20Clip.mp4", "", ""},
      {"http://h.example.com/live/index.m3u8", "  Spaced  ", "  Spaced  "},
      {"http://h.example.com/bad%FF.ts", std::nullopt, "http://h.example.com/bad%FF.ts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Taken anew in each round: the second row plays the same address as the first and must still
    // get a new load id.
    const Uuid before = model.mediaLoadID.get();
    model.play(url(c.address), c.displayName, LiveStream::no);
    EXPECT_EQ(model.title.get(), c.title);
    EXPECT_NE(model.mediaLoadID.get(), before);
    EXPECT_EQ(model.currentURL.get(), url(c.address));
    EXPECT_TRUE(model.isPlaying.get());
    EXPECT_EQ(player.item, url(c.address));
    EXPECT_TRUE(player.playRequested);
  }
}

TEST_F(PlayerModelTest, PeriodicUpdatesPublishTimeAndTheAspectOncePerLoad) {
  player.length = 12;
  player.size = {1920, 1080};
  model.play(url("file:///tmp/a.mp4"), std::nullopt, LiveStream::no);
  player.time = 1.5;
  // The player's fields are only read at the periodic update, and 250 ms is enough for one to
  // come.
  run(250ms);
  EXPECT_EQ(model.currentTime.get(), 1.5);
  EXPECT_EQ(model.duration.get(), 12);
  EXPECT_NEAR(model.videoAspectRatio.get(), 16.0 / 9.0, 1e-9);
  EXPECT_EQ(model.videoAspectMediaLoadID.get(), model.mediaLoadID.get());

  int aspectChanges = 0;
  // Dropped at the end of the test, before the counter it refers to, which is declared earlier.
  ScopedConnection counting =
      model.videoAspectRatio.signalChanged().connect([&](double, double) { ++aspectChanges; });
  // 1921/1080 differs from 1920/1080 by 1/1080, about 0.00093, so the change is too small to
  // publish, while the time is still updated.
  player.size = {1921, 1080};  // within 0.001 of the published aspect
  player.time = 1.75;
  run(250ms);
  EXPECT_EQ(aspectChanges, 0);
  EXPECT_EQ(model.currentTime.get(), 1.75);

  // The same video again: a new load republishes the aspect for the new id.
  player.size = {1920, 1080};
  model.play(url("file:///tmp/a.mp4"), std::nullopt, LiveStream::no);
  // The old aspect is cleared within play() itself, before any update, so the new load never shows
  // the aspect of the one before.
  EXPECT_EQ(model.videoAspectRatio.get(), 0);
  run(250ms);
  EXPECT_NEAR(model.videoAspectRatio.get(), 16.0 / 9.0, 1e-9);
  EXPECT_EQ(model.videoAspectMediaLoadID.get(), model.mediaLoadID.get());

  // Audio only: no aspect.
  player.size = {0, 0};
  model.play(url("file:///tmp/a.mp3"), std::nullopt, LiveStream::no);
  run(1s);
  EXPECT_EQ(model.videoAspectRatio.get(), 0);
  EXPECT_FALSE(model.videoAspectMediaLoadID.get());
}

TEST_F(PlayerModelTest, AFailedLoadStopsPlayingAndNeverShowsTheIndicator) {
  model.play(url("http://127.0.0.1:1/live.m3u8"), std::nullopt, LiveStream::yes);
  player.setWaiting(true);
  // The wait has lasted 100 ms when the load fails, so the 450 ms indicator delay is still
  // running. The full second after the failure would let it expire if the failure did not cancel
  // it.
  run(100ms);
  player.fail();
  run(1s);
  EXPECT_FALSE(model.isPlaying.get());
  EXPECT_FALSE(model.isBuffering.get());
  EXPECT_FALSE(model.errorMessage.get()) << "no error text, as with any item that cannot play";
  EXPECT_TRUE(player.hasCurrentItem());
}

TEST_F(PlayerModelTest, TheBufferingIndicatorWaits450MillisecondsForLiveStreamsOnly) {
  model.play(url("http://h.example.com/live.m3u8"), std::nullopt, LiveStream::yes);
  // Lets the jobs queued by play() finish first, so that the waiting reported next is measured on
  // its own.
  run();
  player.setWaiting(true);
  run(300ms);
  player.setWaiting(false);
  // Long enough for a delay started by the 300 ms wait to run out, which shows that the end of the
  // wait cancels it instead of merely hiding the result.
  run(1s);
  EXPECT_FALSE(model.isBuffering.get()) << "a 300 ms wait never shows it";

  player.setWaiting(true);
  run(449ms);
  EXPECT_FALSE(model.isBuffering.get());
  // 449 ms is just short of the delay and 500 ms in total is past it. Hiding has no such delay:
  // the next run() after the wait ends is enough.
  run(51ms);
  EXPECT_TRUE(model.isBuffering.get());
  player.setWaiting(false);
  run();
  EXPECT_FALSE(model.isBuffering.get());

  model.play(url("http://h.example.com/clip.mp4"), std::nullopt, LiveStream::no);
  player.setWaiting(true);
  run(2s);
  EXPECT_FALSE(model.isBuffering.get()) << "not for an item that is not live";
}

TEST_F(PlayerModelTest, SkipStaysWithinTheItemAndWorksWithoutAKnownLength) {
  // The target is time plus seconds, kept between 0 and the length: 10 + 5 of 12 gives 12, and 3 -
  // 5 gives 0. A length of 0 means unknown and sets no upper limit, so 3 + 20 gives 23.
  struct Case {
    double time;
    double length;
    double seconds;
    double target;
  } cases[] = {
      {10, 12, 5, 12}, {3, 12, -5, 0}, {3, 0, 20, 23}, {30, 0, -5, 25}, {3, 0, -5, 0},
  };
  model.play(url("file:///tmp/a.mp4"), std::nullopt, LiveStream::no);
  for (const auto& c : cases) {
    player.time = c.time;
    player.length = c.length;
    // Lets a periodic update pass, so the model has had the chance to take in this row's time and
    // length before the skip.
    run(250ms);
    model.skip(c.seconds);
    ASSERT_FALSE(player.seeks.empty());
    EXPECT_EQ(player.seeks.back(), c.target) << c.time << " + " << c.seconds << " of " << c.length;
  }
}

TEST_F(PlayerModelTest, VolumeIsLimitedAndTheStepsLandOnWholePercents) {
  model.setVolume(1.7);
  EXPECT_EQ(model.volume.get(), 1);
  EXPECT_FALSE(model.isMuted.get());
  // A volume limited to 0 also mutes, both in the model and in the player.
  model.setVolume(-0.2);
  EXPECT_EQ(model.volume.get(), 0);
  EXPECT_TRUE(model.isMuted.get());
  EXPECT_TRUE(player.muted);

  // Steps are rounded to whole percents after adding: 0.123 + 0.05 is 0.173 and becomes 0.17. The
  // last row starts after a muted one, and its toast has no "(Muted)", so raising the volume from
  // 0 also ends the mute.
  struct Case {
    double from;
    double step;
    double volume;
    const char* toast;
  } cases[] = {
      {0.123, 0.05, 0.17, "Volume: 17%"},
      {0.03, -0.05, 0, "Volume: 0% (Muted)"},
      {0.95, 0.2, 1, "Volume: 100%"},
  };
  for (const auto& c : cases) {
    model.setVolume(c.from);
    model.adjustVolume(c.step);
    EXPECT_DOUBLE_EQ(model.volume.get(), c.volume);
    EXPECT_EQ(model.toastMessage.get(), c.toast);
  }
  // No time passes inside the loop, so the last toast's 1200 ms start here: it is still shown
  // after 1199 ms and gone one later.
  run(1199ms);
  EXPECT_TRUE(model.toastMessage.get());
  run(1ms);
  EXPECT_FALSE(model.toastMessage.get());

  model.setVolume(0.4);
  model.toggleMute();
  // Unmuting brings back sound at the volume from before, which the mute leaves untouched.
  model.toggleMute();
  EXPECT_FALSE(model.isMuted.get());
  EXPECT_EQ(model.volume.get(), 0.4);
}

TEST_F(PlayerModelTest, ANewToastReplacesTheShownOneWithItsOwnDuration) {
  // The duration is in nanoseconds, so this is 2.8 s.
  model.showToast("first", 2'800'000'000);
  run(1s);
  model.showToast("second", 2'800'000'000);
  EXPECT_EQ(model.toastMessage.get(), "second");
  // The first toast's time would run out 1.8 s after the second appears. Reaching 2799 ms with the
  // second still shown proves that the old timer does not take the new toast away.
  run(2799ms);
  EXPECT_EQ(model.toastMessage.get(), "second");
  run(1ms);
  EXPECT_FALSE(model.toastMessage.get());
}

TEST_F(PlayerModelTest, StopKeepsTheSourceForReplayAndClearingForgetsRemoteOnes) {
  model.play(url("http://h.example.com/live.m3u8"), "News", LiveStream::yes);
  model.stop();
  EXPECT_EQ(model.title.get(), "Velmora");
  EXPECT_FALSE(player.hasCurrentItem());
  // With nothing loaded, toggling replays the remembered source, with its name and live flag as
  // well as its address.
  model.togglePlayback();
  EXPECT_EQ(model.title.get(), "News");
  EXPECT_TRUE(model.isLiveStream.get());
  EXPECT_EQ(player.item, url("http://h.example.com/live.m3u8"));

  // Also unloads the item being played; the next toggle finds nothing to replay and can only show
  // the hint.
  model.clearNetworkStream();
  model.togglePlayback();
  EXPECT_EQ(model.toastMessage.get(), "No media or URL is available. Open a file or enter a stream URL.");
  EXPECT_FALSE(player.hasCurrentItem());

  model.play(url("file:///tmp/local.mp4"), "Local", LiveStream::no);
  model.clearNetworkStream();
  model.togglePlayback();
  EXPECT_EQ(model.title.get(), "Local") << "a local file survives the clear";
}

TEST_F(PlayerModelTest, UpdateStreamTitleOnlyDuringALiveStream) {
  model.play(url("file:///tmp/a.mp4"), "File", LiveStream::no);
  // Ignored, since a file keeps the name it was opened with.
  model.updateStreamTitle("Other");
  EXPECT_EQ(model.title.get(), "File");
  model.play(url("http://h.example.com/a.m3u8"), "Live", LiveStream::yes);
  model.updateStreamTitle("  Name \n");
  EXPECT_EQ(model.title.get(), "Name");
  // A name that is blank after trimming falls back to the application's title, not to the earlier
  // name.
  model.updateStreamTitle("   ");
  EXPECT_EQ(model.title.get(), "Velmora");
}

TEST_F(PlayerModelTest, NormalizedRemoteAddress) {
  // Surrounding space goes first, then a Markdown link gives its target and angle brackets are
  // taken off. Brackets with nothing between them stay as typed, and openRemote then refuses them
  // as invalid.
  struct Case {
    const char* typed;
    const char* address;
  } cases[] = {
      {"  http://h.example.com/a \n", "http://h.example.com/a"},
      {"[News](http://h.example.com/n.m3u8)", "http://h.example.com/n.m3u8"},
      {"<http://h.example.com/x>", "http://h.example.com/x"},
      {"<>", "<>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayerModel::normalizedRemoteAddress(c.typed), c.address) << c.typed;
}

TEST_F(PlayerModelTest, OpenRemoteRoutesByKindOfAddress) {
  model.openRemote("ftp://h.example.com/a", std::nullopt);
  EXPECT_EQ(model.errorMessage.get(), "Enter a valid HTTP or HTTPS address.");
  for (const char* invalid : {"h.example.com", "", "<>"}) {
    model.openRemote(invalid, std::nullopt);
    EXPECT_EQ(model.errorMessage.get(), "Enter a valid HTTP or HTTPS address.") << invalid;
  }

  // Scheme and extension are matched without regard to case, and the .m3u8 ending makes it a live
  // stream. A valid address also clears the error left by the refused ones.
  model.openRemote("HTTP://h.example.com/Live.M3U8", std::nullopt);
  EXPECT_FALSE(model.errorMessage.get());
  EXPECT_TRUE(model.isLiveStream.get());
  EXPECT_EQ(model.title.get(), "Velmora");
  // Unlike play(), which keeps a name as given, openRemote trims it.
  model.openRemote("http://h.example.com/clip.mp4", " Clip ");
  EXPECT_FALSE(model.isLiveStream.get());
  EXPECT_EQ(model.title.get(), "Clip");

  const Uuid nativeLoad = model.mediaLoadID.get();
  model.openRemote("https://www.youtube.com/watch?v=abc", "Video");
  ASSERT_TRUE(model.youtubeContent.get());
  EXPECT_EQ(model.youtubeContent.get()->videoID, "abc");
  // Opening a page takes the native item out of the player, so the two never play together.
  EXPECT_FALSE(player.hasCurrentItem());
  EXPECT_NE(model.mediaLoadID.get(), nativeLoad);
  // A page has no measured picture size here, so 16:9 is published at once, tied to the new load
  // id.
  EXPECT_NEAR(model.videoAspectRatio.get(), 16.0 / 9.0, 1e-9);
  EXPECT_EQ(model.videoAspectMediaLoadID.get(), model.mediaLoadID.get());
  EXPECT_TRUE(model.isPlaying.get());
  EXPECT_EQ(model.title.get(), "Video");

  model.togglePlayback();
  model.skip(-20);
  model.setVolume(0);
  // The calls go to the first registry, the one for YouTube. Volume 0 is sent as a volume alone,
  // with no "mute" after it.
  EXPECT_EQ(youtube.calls, (std::vector<std::string>{"toggle", "skip -20.0", "volume 0.0"}));
  EXPECT_FALSE(model.isPlaying.get());
  EXPECT_TRUE(model.isMuted.get()) << "the page is unmuted at volume 0 while the model says muted";

  model.openRemote("https://ok.ru/video/123", std::nullopt);
  EXPECT_FALSE(model.youtubeContent.get());
  ASSERT_TRUE(model.okVideoContent.get());
  model.toggleMute();
  // The muted state carries over from the YouTube page, so toggling here asks the second registry
  // to unmute.
  EXPECT_EQ(okVideo.calls, std::vector<std::string>{"unmute"});

  // A replayed page keeps its load id; the native route clears the page.
  model.stop();
  const Uuid stoppedLoad = model.mediaLoadID.get();
  model.togglePlayback();
  EXPECT_TRUE(model.okVideoContent.get());
  EXPECT_EQ(model.mediaLoadID.get(), stoppedLoad);
  model.play(url("file:///tmp/a.mp4"), std::nullopt, LiveStream::no);
  EXPECT_FALSE(model.okVideoContent.get());
}

TEST_F(PlayerModelTest, OnlyTheNewestListRequestIsPublished) {
  model.openRemote("http://h.example.com/first.m3u", std::nullopt);
  // Recognised as a list by its query, since the path has no list extension.
  model.openRemote("http://h.example.com/get.php?type=m3u_plus", "  Mine ");
  EXPECT_TRUE(model.isLoading.get());
  ASSERT_EQ(http.pending.size(), 2u);
  EXPECT_EQ(http.pending[1].request.timeout, 20s);
  // Compares the whole header list, so a header added to the request would fail here too.
  EXPECT_EQ(http.pending[1].request.headers,
            (HttpClient::Headers{{"User-Agent", std::string("Velmora/") + VELMORA_VERSION}}));

  // Pending requests are answered by position: 0 is the superseded one, and its complete list must
  // be dropped.
  http.answer(0, "#EXTINF:-1,First\nhttp://h.example.com/1\n");
  run();
  EXPECT_TRUE(model.isLoading.get()) << "a superseded load leaves the loading state alone";
  http.answer(1, "#EXTINF:-1,Second\nrel/2\n");
  run();
  ASSERT_FALSE(model.isLoading.get());
  ASSERT_EQ(model.playlist->size(), 1u);
  EXPECT_EQ(model.playlist->front().name, "Second");
  // rel/2 replaces get.php as the last part of the list's address, and the query is dropped.
  EXPECT_EQ(model.playlist->front().url.absoluteString(), "http://h.example.com/rel/2");
  EXPECT_EQ(model.title.get(), "Mine");
}

TEST_F(PlayerModelTest, ListFailuresAreReportedOnlyWhileCurrent) {
  struct Case {
    const char* body;
    int status;
    const char* message;
  } cases[] = {
      {"#EXTM3U\n# only comments\n", 200, "Could not open playlist: No playable address was found in the playlist."},
      {"", 404, "Could not open playlist: The server responded with an error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Empties the earlier rounds' requests, so that position 0 is this round's.
    http.pending.clear();
    model.openRemote("http://h.example.com/list.m3u", std::nullopt);
    http.answer(0, c.body, c.status);
    run();
    ASSERT_FALSE(model.isLoading.get());
    EXPECT_EQ(model.errorMessage.get(), c.message);
    EXPECT_TRUE(model.playlist->empty());
    EXPECT_EQ(model.title.get(), "Velmora");
  }

  // Overtaken by a YouTube address: nothing of the list is ever published.
  http.pending.clear();
  model.openRemote("http://h.example.com/list.m3u", std::nullopt);
  model.openRemote("https://youtu.be/abc", std::nullopt);
  // The page ends the loading state at once, though the list request is still unanswered.
  EXPECT_FALSE(model.isLoading.get());
  http.answer(0, "http://h.example.com/1\n");
  run(100ms);
  EXPECT_TRUE(model.playlist->empty());
  EXPECT_TRUE(model.youtubeContent.get());
}

TEST_F(PlayerModelTest, ALatin1ListIsRead) {
  model.openRemote("http://h.example.com/list.m3u", std::nullopt);
  // A lone byte E9 followed by a space is not valid UTF-8, so the list has to be read as Latin-1,
  // where E9 is the e with an acute accent.
  http.answer(0, "#EXTINF:-1,Caf\xE9 TV\nhttp://h.example.com/1\n");
  run();
  ASSERT_FALSE(model.isLoading.get());
  ASSERT_EQ(model.playlist->size(), 1u);
  EXPECT_EQ(model.playlist->front().name, "Caf\u00E9 TV");
  EXPECT_EQ(model.title.get(), "IPTV Playlist");
}

TEST_F(PlayerModelTest, AnImportOvertakenWhileItIsReadPublishesNothing) {
  TemporaryDirectory folder;
  writeFile(folder / "Late.m3u", "#EXTINF:-1,Late\nhttp://h.example.com/late\n");
  // Both ways of giving up the import must act alike: clearing the stream and opening another
  // source.
  const std::function<void(PlayerModel&)> newer[] = {
      [](PlayerModel& model) { model.clearNetworkStream(); },
      [](PlayerModel& model) { model.openRemote("http://h.example.com/clip.mp4", "Clip"); },
  };
  for (const auto& overtake : newer) {
    chooser.answer = Url::fromFilePath((folder / "Late.m3u").string());
    bool called = false;
    std::optional<ImmutableList<PlaylistEntry>> imported;
    // Holds the file read back, so the model can be asked something else between the panel's
    // answer and the end of the read.
    scheduler.holdBackgroundWork();
    // Captures this round's locals by reference, so the callback has to come before the round
    // ends.
    model.importLocalM3U("Late list", [&](auto entries) {
      imported = std::move(entries);
      called = true;
    });
    run();  // the panel answers; the file is being read
    const std::string titleBefore = model.title.get();
    overtake(model);
    const std::string titleAfter = model.title.get();
    // Lets the read end only now, with a good list for a request that is no longer current. The
    // callback gets no entries, and no error is shown, because being overtaken is not a failure.
    scheduler.finishBackgroundWork();
    run();
    EXPECT_TRUE(called) << "the caller hears that nothing came of it";
    EXPECT_FALSE(imported);
    EXPECT_TRUE(model.playlist->empty());
    EXPECT_EQ(model.title.get(), titleAfter);
    EXPECT_NE(model.title.get(), "Late list") << titleBefore;
    EXPECT_FALSE(model.errorMessage.get());
  }
}

TEST_F(PlayerModelTest, ImportAndOpenFileUseThePanels) {
  TemporaryDirectory folder;
  writeFile(folder / "My List.m3u", "#EXTINF:-1,One\nhttp://h.example.com/1\n");
  writeFile(folder / "comments.m3u", "#EXTM3U\n# nothing\n");

  chooser.answer = Url::fromFilePath((folder / "My List.m3u").string());
  // Keeps the first import's entries until the next callback, so finding it empty after the second
  // import shows that the callback was handed nothing.
  std::optional<ImmutableList<PlaylistEntry>> imported;
  bool called = false;
  model.importLocalM3U(std::nullopt, [&](auto entries) {
    imported = std::move(entries);
    called = true;
  });
  run();
  ASSERT_TRUE(called);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->size(), 1u);
  // Without a given name the title is the file's name without its extension, whereas openFile
  // below keeps the extension.
  EXPECT_EQ(model.title.get(), "My List");
  EXPECT_EQ(chooser.shown.back().title, "Import M3U Playlist");
  EXPECT_EQ(chooser.shown.back().acceptLabel, "Import");
  EXPECT_EQ(chooser.shown.back().fileExtensions, (std::vector<std::string>{"m3u", "m3u8"}));
  EXPECT_FALSE(chooser.shown.back().chooseFolder);

  called = false;
  chooser.answer = Url::fromFilePath((folder / "comments.m3u").string());
  model.importLocalM3U("Name", [&](auto entries) {
    imported = std::move(entries);
    called = true;
  });
  run();
  ASSERT_TRUE(called);
  EXPECT_FALSE(imported);
  EXPECT_EQ(model.errorMessage.get(), "Could not import playlist: No playable address was found in the playlist.");

  called = false;
  chooser.answer = Url::fromFilePath((folder / "missing.m3u").string());
  model.importLocalM3U("Name", [&](auto entries) {
    imported = std::move(entries);
    called = true;
  });
  EXPECT_FALSE(called) << "the panel answers, and the file is read, on later turns";
  run();
  EXPECT_TRUE(called);
  EXPECT_EQ(model.errorMessage.get(), "Could not import playlist: The file does not exist.");

  // No answer means the panel was cancelled; openFile then leaves the player without an item, and
  // the imports before it have not started one either.
  chooser.answer.reset();
  model.openFile();
  run();
  EXPECT_FALSE(player.hasCurrentItem());
  EXPECT_EQ(chooser.shown.back().title, "Choose Media to Play");
  EXPECT_EQ(chooser.shown.back().fileExtensions,
            (std::vector<std::string>{"mp4", "mov", "mkv", "avi", "webm", "m4v", "mpeg", "mpg", "ts", "m2ts", "3gp",
                                      "3g2", "mp3", "m4a", "aac", "wav", "aiff", "caf"}));
  EXPECT_FALSE(chooser.shown.back().acceptLabel) << "the toolkit's own confirm button";
  EXPECT_FALSE(chooser.shown.back().chooseFolder);
  // The test does not create this file, so opening it does not depend on its being there.
  chooser.answer = Url::fromFilePath("/tmp/My Clip.mp4");
  model.openFile();
  run();
  EXPECT_EQ(model.title.get(), "My Clip.mp4");
  EXPECT_FALSE(model.isLiveStream.get());
}

// A FIFO the player opened would wait for a writer for ever, behind a black
// picture shown as playing; sockets and devices are no files to play either.
TEST_F(PlayerModelTest, APipeSocketOrDeviceChosenAsMediaNeverReachesThePlayer) {
  TemporaryDirectory folder;
  const auto fifo = folder / "clip.mp4";
  // Named like a clip on purpose: the ending says nothing, so the model has to look at the kind of
  // file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto socketPath = folder / "socket.mp4";
  const UnixSocketFile socketFile(socketPath);

  const Url playing = url("http://h.example.com/live.m3u8");
  for (const std::filesystem::path& path : {fifo, socketPath, std::filesystem::path("/dev/null")}) {
    SCOPED_TRACE(path.string());
    // Starts the stream again in each round, so a refused file is shown to leave a running source,
    // its address and its title alone.
    model.play(playing, "Live", LiveStream::yes);
    chooser.answer = Url::fromFilePath(path.string());
    model.openFile();
    run();
    EXPECT_EQ(player.item, playing) << "the file reached the player";
    EXPECT_EQ(model.currentURL.get(), playing);
    EXPECT_EQ(model.title.get(), "Live");
    EXPECT_EQ(model.toastMessage.get(),
              "\u201C" + path.filename().string() + "\u201D is a pipe, socket or device, not a file to play.");
  }
}

// The file is looked at on a worker; whatever the model is asked meanwhile wins.
TEST_F(PlayerModelTest, AChosenFileStillBeingLookedAtGivesWayToAStop) {
  TemporaryDirectory folder;
  // An empty regular file is enough, since only the kind of file is looked at before it reaches
  // the scripted player.
  writeFile(folder / "real.mp4", "");
  const Url real = *Url::fromFilePath((folder / "real.mp4").string());
  chooser.answer = real;
  model.openFile();
  // Set before run(), so the panel answers in that run() while the look at the file stays
  // unfinished until after the stop.
  scheduler.holdBackgroundWork();
  run();
  model.stop();
  scheduler.finishBackgroundWork();
  run();
  EXPECT_FALSE(player.item) << "the stop was overtaken";
  EXPECT_FALSE(model.currentURL.get());

  // The same file opens when nothing interrupts it, which shows that the stop, not the file, kept
  // it from playing above.
  model.openFile();
  run();
  EXPECT_EQ(player.item, real);
  EXPECT_EQ(model.title.get(), "real.mp4");
  EXPECT_TRUE(model.isPlaying.get());
}

// What a page says of its player sets the play state while a page is the
// source, and is not heard once a native item plays.
TEST_F(PlayerModelTest, AWebPageSaysWhetherItPlaysOnlyWhileItIsTheSource) {
  model.openRemote("https://www.youtube.com/watch?v=abc", std::nullopt);
  // Playing is assumed as soon as the page opens; its own reports correct that later.
  ASSERT_TRUE(model.isPlaying.get());
  model.webPagePlayingChanged(false);
  EXPECT_FALSE(model.isPlaying.get());
  model.webPagePlayingChanged(true);
  EXPECT_TRUE(model.isPlaying.get());

  model.stop();
  model.webPagePlayingChanged(true);
  EXPECT_FALSE(model.isPlaying.get()) << "a page gone says nothing";
}
