/*
 * Exercises the window's state object without any widgets, over a scripted player, HTTP client,
 * finder and window and a clock the tests move by hand. A test changes the state, the model or the
 * recorder, lets due work happen with run(), and then reads the observable values or a log of the
 * signals that fired. Expectations placed before a run() check what must happen within the call
 * itself, and those after it check deferred reactions. Lists arrive through a request that the
 * test answers itself, so the moment a playlist is published is under its control. The finder
 * title cases run the same fixture once per row of a table.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Text.h"
#include "window/MainWindowStateFixture.h"

using namespace std::chrono_literals;

namespace {

// Dereferences the parse result unchecked, so it is only for literals that are known to parse.
Url url(std::string_view text) { return *Url::parse(text); }

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a state is added.
const char* stateName(PlayerRecordingState state) {
  switch (state) {
    case PlayerRecordingState::idle: return "idle";
    case PlayerRecordingState::preparing: return "preparing";
    case PlayerRecordingState::recording: return "recording";
    case PlayerRecordingState::stopping: return "stopping";
  }
  // Reached only for a value outside the four enumerators; it also gives every path a return
  // value.
  return "?";
}

// Nothing is logged until a test calls logReactions(), so each test decides from which moment
// reactions count.
class MainWindowStateTest : public MainWindowStateFixture {
protected:
  // Logs the window's reactions to the model and the recorder, and what the
  // channel list is fed.
  void logReactions() {
    connections.push_back(state.signalTitleChanged().connect([this](const std::string& title) {
      log.push_back("title " + title);
    }));
    // Logs only the size, so a list of one channel reads "feed 1" whatever the channel is.
    connections.push_back(state.networkPlaylist.signalChanged().connect(
        [this](const auto&, const ImmutableList<PlaylistEntry>& list) {
          log.push_back("feed " + std::to_string(list.size()));
        }));
    connections.push_back(state.signalPlayingChanged().connect([this](bool playing) {
      log.push_back(playing ? "playing true" : "playing false");
    }));
    // Named recorderState because the fixture already has a member called state.
    connections.push_back(state.signalRecorderStateChanged().connect([this](PlayerRecordingState recorderState) {
      log.push_back(std::string("recorder ") + stateName(recorderState));
    }));
  }

  // Opens `address` as an IPTV list and answers it with `body`.
  void loadList(const std::string& address, const std::string& body) {
    // The ASSERT below ends only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a list.
    model.openRemote(address, std::nullopt);
    run();
    ASSERT_FALSE(http.pending.empty());
    // Answers the newest request, so a second load works whether or not the first request is still
    // in the vector.
    http.answer(http.pending.size() - 1, body);
    run();
  }

  std::vector<std::string> log;
  // Declared after log and so destroyed before it; both go before the base fixture's state and
  // recorder. No handler can then write to a log that is already gone.
  std::vector<ScopedConnection> connections;
};

using Log = std::vector<std::string>;

}  // namespace

TEST(PlayerSidebarSectionTest, OnlyTheTwoRawValuesNameASection) {
  EXPECT_EQ(PlayerSidebarSections::rawValue(PlayerSidebarSection::network), "network");
  EXPECT_EQ(PlayerSidebarSections::rawValue(PlayerSidebarSection::localM3U), "localM3U");
  // Matching is exact: another case, a leading space or an empty text gives no section and does
  // not fall back to a default one.
  const struct {
    const char* text;
    std::optional<PlayerSidebarSection> section;
  } cases[] = {
      {"network", PlayerSidebarSection::network},
      {"localM3U", PlayerSidebarSection::localM3U},
      {"Network", std::nullopt},
      {"localm3u", std::nullopt},
      {" network", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayerSidebarSections::fromRawValue(c.text), c.section) << c.text;
}

TEST_F(MainWindowStateTest, EveryViewStateStartsAtItsFirstValue) {
  EXPECT_FALSE(*state.showSidebar);
  EXPECT_EQ(*state.selectedSidebarSection, PlayerSidebarSection::network);
  EXPECT_TRUE(state.networkPlaylist->empty());
  EXPECT_FALSE(*state.isAddingNewLocalEntry);
  EXPECT_FALSE(*state.editingLocalEntry);
  EXPECT_FALSE(*state.deletingLocalEntry);
  EXPECT_FALSE(*state.confirmingLocalClear);
  EXPECT_EQ(*state.address, "");
  EXPECT_EQ(*state.channelSearch, "");
  EXPECT_FALSE(*state.selectedCountryCode);
  EXPECT_FALSE(*state.selectedCategory);
  EXPECT_FALSE(*state.isFullScreen);
  EXPECT_FALSE(*state.fullScreenControlsVisible);
  // Checks the clock's own queue, because a timer armed during construction would change the state
  // later without any of the values here showing it.
  EXPECT_EQ(scheduler.pendingCount(), 0u) << "no hide or open is armed";
  EXPECT_FALSE(*state.showMovieName);
  EXPECT_EQ(*state.movieName, "");
  EXPECT_FALSE(*state.movieNameToggleHovered);
  EXPECT_EQ(*state.portraitMode, PortraitDisplayMode::normal);
  EXPECT_FALSE(*state.isStreamAddressFocused);
  // Compares addresses, not values: the two accessors must hand out the state's own observables,
  // so that whoever connects through them hears the same changes.
  EXPECT_EQ(&state.sidebarShown(), &state.showSidebar);
  EXPECT_EQ(&state.displayMode(), &state.portraitMode);
  EXPECT_EQ(finder.shows, 0) << "the finder is not shown by the window's creation";
}

TEST_F(MainWindowStateTest, OpeningTheSidebarOnNetworkFocusesTheAddress180MillisecondsLater) {
  state.showMovieName.set(true);
  state.toggleSidebarFromButton();
  EXPECT_TRUE(*state.showSidebar);
  EXPECT_EQ(state.sidebarTransition(), Transition::standard());
  EXPECT_FALSE(*state.showMovieName) << "showing the sidebar closes the name field";
  // Stops one millisecond short and then takes the last one, 179 + 1 = 180, which pins the delay
  // from both sides.
  run(179ms);
  EXPECT_FALSE(*state.isStreamAddressFocused);
  run(1ms);
  EXPECT_TRUE(*state.isStreamAddressFocused);
}

TEST_F(MainWindowStateTest, TheDelayedFocusLooksOnlyAtTheSidebarFlag) {
  // Closed within the delay: no focus.
  state.toggleSidebarFromButton();
  // Opened at 0 ms and closed at 100 ms; the 200 ms run below passes the 180 ms mark, where a job
  // that ignored the flag would have focused the field.
  run(100ms);
  state.toggleSidebarFromButton();
  run(200ms);
  EXPECT_FALSE(*state.isStreamAddressFocused);

  // Another section chosen within the delay: the job still focuses.
  state.toggleSidebarFromButton();
  // Reopened at 300 ms on this clock, so the focus is due at 480 ms: 100 ms up to the change of
  // section and 80 ms after it.
  run(100ms);
  state.selectedSidebarSection.set(PlayerSidebarSection::localM3U);
  run(80ms);
  EXPECT_TRUE(*state.isStreamAddressFocused);
}

TEST_F(MainWindowStateTest, OpeningOnTheSavedLinksOrClosingTakesTheFocusAndClosesTheNameField) {
  // Focus and name field are switched on first, so the expectations below show that the toggle
  // cleared them and not that they were never set.
  state.selectedSidebarSection.set(PlayerSidebarSection::localM3U);
  state.isStreamAddressFocused.set(true);
  state.showMovieName.set(true);
  state.toggleSidebarFromButton();
  EXPECT_FALSE(*state.isStreamAddressFocused);
  EXPECT_FALSE(*state.showMovieName);
  run(1s);
  EXPECT_FALSE(*state.isStreamAddressFocused) << "no delayed focus for the saved links";

  // The sidebar is still open from the first half, so the next toggle closes it, this time with
  // the network section selected.
  state.selectedSidebarSection.set(PlayerSidebarSection::network);
  state.isStreamAddressFocused.set(true);
  state.showMovieName.set(true);
  // Closing the field must hide it without discarding what was typed, so the text is checked again
  // at the end.
  state.movieName.set("Kept");
  state.toggleSidebarFromButton();
  EXPECT_FALSE(*state.showSidebar);
  EXPECT_FALSE(*state.isStreamAddressFocused);
  EXPECT_FALSE(*state.showMovieName);
  EXPECT_EQ(*state.movieName, "Kept");
}

TEST_F(MainWindowStateTest, APortraitModeHidesTheSidebarAtTheSideEffectPace) {
  state.toggleSidebarFromButton();
  state.selectDisplayMode(PortraitDisplayMode::normal);
  EXPECT_TRUE(*state.showSidebar) << "normal keeps the sidebar";
  EXPECT_EQ(state.sidebarTransition(), Transition::standard());

  state.selectDisplayMode(PortraitDisplayMode::fill);
  EXPECT_EQ(*state.portraitMode, PortraitDisplayMode::fill);
  EXPECT_FALSE(*state.showSidebar);
  EXPECT_EQ(state.sidebarTransition(), Transition::sideEffect());

  state.toggleSidebarFromButton();
  EXPECT_EQ(state.sidebarTransition(), Transition::standard());
  // The mode is already fill, so this would do nothing if the sidebar hung on a change of the
  // value. It has to follow the act of selecting.
  state.selectDisplayMode(PortraitDisplayMode::fill);
  EXPECT_FALSE(*state.showSidebar) << "the same portrait mode again closes the sidebar again";
}

TEST_F(MainWindowStateTest, ShowingTheSavedLinksSelectsThemShowsTheSidebarAndRaisesTheWindow) {
  state.isStreamAddressFocused.set(true);
  // No run() follows before the checks, so section, sidebar and window must all have been dealt
  // with inside the post itself.
  notifications.post(NotificationName::openLocalM3UTab);
  EXPECT_EQ(*state.selectedSidebarSection, PlayerSidebarSection::localM3U);
  EXPECT_TRUE(*state.showSidebar);
  EXPECT_EQ(state.sidebarTransition(), Transition::standard());
  EXPECT_FALSE(*state.isStreamAddressFocused) << "the sidebar's reaction saw the saved links selected";
  EXPECT_TRUE(state.sidebarColumnShown());
  EXPECT_EQ(window.presented, 1);
  run(1s);
  EXPECT_FALSE(*state.isStreamAddressFocused);

  // Already shown: nothing changes, yet the window comes forward again.
  run();
  // The clock is run just before the counter is attached and again after the second post. Deferred
  // signals of the first post are thus left out, and those of the second would be counted.
  int changes = 0;
  ScopedConnection counter = state.signalObjectDidChange().connect([&] { ++changes; });
  notifications.post(NotificationName::openLocalM3UTab);
  run();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(window.presented, 2);
}

TEST_F(MainWindowStateTest, ShowingTheSavedLinksInFullScreenWaitsForFullScreenToEnd) {
  state.isFullScreen.set(true);
  notifications.post(NotificationName::openLocalM3UTab);
  EXPECT_TRUE(*state.showSidebar);
  EXPECT_EQ(*state.selectedSidebarSection, PlayerSidebarSection::localM3U);
  // The flag is true while the column stays away, so code that lays out the window has to ask
  // sidebarColumnShown() and not showSidebar.
  EXPECT_FALSE(state.sidebarColumnShown()) << "no sidebar column in full screen";
  EXPECT_EQ(window.presented, 1);

  state.isFullScreen.set(false);
  EXPECT_TRUE(state.sidebarColumnShown());
  EXPECT_EQ(*state.selectedSidebarSection, PlayerSidebarSection::localM3U);
}

TEST_F(MainWindowStateTest, AListPublishedWhileTheSavedLinksAreShownReachesNoList) {
  const std::string address = "http://lists.example.com/tv.m3u";
  ASSERT_NO_FATAL_FAILURE(loadList(address, "#EXTINF:-1,One\nhttp://h.example.com/1\n"));
  ASSERT_EQ(state.networkPlaylist->size(), 1u);
  EXPECT_EQ(*state.networkPlaylist, *model.playlist) << "the model's own list, not a copy";
  // Kept as the value to compare with later: the network list must still equal it after the model
  // has moved on to another playlist.
  const auto networkList = *state.networkPlaylist;

  state.selectedSidebarSection.set(PlayerSidebarSection::localM3U);
  // The same address now answers with two channels in place of one, so a list that was wrongly fed
  // would differ from the kept one.
  ASSERT_NO_FATAL_FAILURE(
      loadList(address, "#EXTINF:-1,Two\nhttp://h.example.com/2\n#EXTINF:-1,Three\nhttp://h.example.com/3\n"));
  ASSERT_EQ(model.playlist->size(), 2u);
  EXPECT_EQ(*state.networkPlaylist, networkList);
  EXPECT_TRUE(store.entries->empty()) << "the saved links are never fed";

  // Choosing the section is not itself a feed; the state goes on showing one channel although the
  // model holds two.
  state.selectedSidebarSection.set(PlayerSidebarSection::network);
  run();
  EXPECT_EQ(*state.networkPlaylist, networkList) << "back on Network, the list it had before";
}

TEST_F(MainWindowStateTest, ReactionsRunOncePerTurnOnRealChangesInTheWindowsOrder) {
  logReactions();
  run();
  EXPECT_EQ(log, Log{}) << "nothing for the starting values";

  // Played and paused again before the turn ends: only the title changed.
  model.play(url("file:///tmp/First.mp4"), std::nullopt, LiveStream::no);
  // Within one turn playback goes from off to on and back to off. Compared at the end of the turn
  // nothing changed, so no "playing" line may appear.
  model.togglePlayback();
  run();
  EXPECT_EQ(log, Log{"title First.mp4"});

  // One turn that changes the title, the list and playback.
  log.clear();
  model.openRemote("http://lists.example.com/tv.m3u", "Mine");
  run();
  ASSERT_EQ(http.pending.size(), 1u);
  http.answer(0, "#EXTINF:-1,One\nhttp://h.example.com/1\n");
  // Playback was left paused above, so this toggle starts it and accounts for the "playing true"
  // that must come last.
  model.togglePlayback();
  run();
  EXPECT_EQ(log, (Log{"title Mine", "feed 1", "playing true"}));
}

TEST_F(MainWindowStateTest, TheRecorderStateReactionRunsOnlyWhenTheStateReallyChanges) {
  logReactions();
  // Without a surface the start is refused with a message and the state never leaves idle, so the
  // reaction has nothing to report.
  captureProvider.surfaceAvailable = false;
  recorder.toggleRecording(PlayerRecordingQuality::normal);
  run();
  EXPECT_EQ(*recorder.errorMessage, "The player surface is not available.");
  EXPECT_EQ(log, Log{}) << "a refused start leaves the recorder idle";

  captureProvider.surfaceAvailable = true;
  recorder.toggleRecording(PlayerRecordingQuality::hd);
  ASSERT_TRUE(destinationChooser.isAsking());
  destinationChooser.answer(RecordingDestinationChooser::Choice{directory / "clip.mp4", ""});
  run();
  ASSERT_EQ(*recorder.state, PlayerRecordingState::recording);
  ASSERT_FALSE(log.empty());
  // Looks only at the last entry, so the test does not depend on which states were logged on the
  // way to recording.
  EXPECT_EQ(log.back(), "recorder recording");

  log.clear();
  recorder.stopRecording();
  // The wait is bounded by real time, since the manual clock moves by zero on each pass. Yielding
  // lets other threads get on with their work between passes.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (*recorder.state != PlayerRecordingState::idle && std::chrono::steady_clock::now() < deadline) {
    run();
    std::this_thread::yield();
  }
  // The loop ends as soon as the value reads idle, when the reaction to it may still be due; one
  // more turn delivers it.
  run();
  EXPECT_EQ(log, (Log{"recorder stopping", "recorder idle"}));
}

TEST_F(MainWindowStateTest, TheFinderButtonPausesOnlyWhatPlaysAndHandsTheFinderTheWindowsHandler) {
  model.play(url("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
  ASSERT_TRUE(*model.isPlaying);
  state.openSnifferWindow();
  EXPECT_FALSE(*model.isPlaying);
  EXPECT_EQ(finder.shows, 1);

  // Playback is already paused, so a plain toggle here would start it again; opening the finder
  // may only ever pause.
  state.openSnifferWindow();
  EXPECT_FALSE(*model.isPlaying) << "paused playback stays as it was";
  EXPECT_EQ(finder.shows, 2);

  ASSERT_FALSE(finder.handlers.empty());
  // Uses the handler kept from the first show, called as the finder would call it with a found
  // stream. The blanks around the name must be trimmed before it becomes the title.
  finder.handlers.front()(url("http://cdn.example.com/live/index.m3u8"), "  Channel One \n");
  EXPECT_EQ(*model.title, "Channel One");
  EXPECT_TRUE(*model.isLiveStream);
  EXPECT_EQ(*model.currentURL, url("http://cdn.example.com/live/index.m3u8"));
}

// A missing streamName and a blank one are separate cases, yet both must fall back to the last
// part of the address.
struct FinderTitleCase {
  const char* name;
  const char* address;
  std::optional<std::string> streamName;
  const char* title;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the struct.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const FinderTitleCase& c, std::ostream* out) { *out << c.name; }

class FinderTitleTest : public MainWindowStateFixture, public testing::WithParamInterface<FinderTitleCase> {};

TEST_P(FinderTitleTest, AFinderStreamPlaysLiveUnderItsTitle) {
  const auto& c = GetParam();
  state.finderOpenStream(url(c.address), c.streamName);
  EXPECT_EQ(*model.title, c.title);
  EXPECT_TRUE(*model.isLiveStream);
  EXPECT_EQ(*model.currentURL, url(c.address));
}

// The file name is unescaped twice: "My%2520Show" becomes "My%20Show" and then "My Show". "100%25"
// becomes "100%", which holds no further escape and stays, and "%FF" is not valid UTF-8, so it is
// kept as written. The names given to the cases may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Titles, FinderTitleTest,
    testing::Values(
        FinderTitleCase{"TrimmedName", "http://h/a/index.m3u8", " \tNews\n", "News"},
        FinderTitleCase{"Escaped", "http://h/a/My%20Show.m3u8", std::nullopt, "My Show.m3u8"},
        FinderTitleCase{"EscapedTwice", "http://h/a/My%2520Show.m3u8", std::nullopt, "My Show.m3u8"},
        FinderTitleCase{"PercentSign", "http://h/a/100%25.m3u8", std::nullopt, "100%.m3u8"},
        FinderTitleCase{"BlankName", "http://h/a/My%20Show.m3u8", " \n ", "My Show.m3u8"},
        FinderTitleCase{"EmptyName", "http://h/a/index.m3u8?token=1", "", "index.m3u8"},
        FinderTitleCase{"UndecodableStaysRaw", "http://h/a/%FF.m3u8", std::nullopt, "%FF.m3u8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowStateTest, DroppedAndHandedOverFilesPlayUnderTheirFileNames) {
  state.playDroppedFile(url("file:///tmp/My%20Clip.mp4"));
  // The model looks at a file on a worker before it plays it.
  run();
  EXPECT_EQ(*model.title, "My Clip.mp4");
  EXPECT_FALSE(*model.isLiveStream);
  EXPECT_EQ(*model.currentURL, url("file:///tmp/My%20Clip.mp4"));

  // Needs no run(), unlike the file above. An address that ends in .m3u8 is still opened as not
  // live on this path, whereas the finder's path plays everything live.
  state.openHandedOverAddress(url("http://h.example.com/live/index.m3u8"));
  EXPECT_EQ(*model.title, "index.m3u8");
  EXPECT_FALSE(*model.isLiveStream) << "its scheme is not looked at";
}

TEST_F(MainWindowStateTest, ADroppedOrHandedOverFIFONeverShowsAsPlaying) {
  TemporaryDirectory folder;
  // Opening a FIFO for reading normally blocks until something writes to it, and nothing here
  // does. The name ends in .mp4, so only a look at the kind of file can tell it from a video.
  ASSERT_EQ(::mkfifo((folder / "clip.mp4").c_str(), 0600), 0);
  const Url fifo = *Url::fromFilePath((folder / "clip.mp4").string());
  state.playDroppedFile(fifo);
  run();
  // The same FIFO goes through the second entry point after the first has had its turn, so one set
  // of checks covers both.
  state.openHandedOverAddress(fifo);
  run();
  EXPECT_FALSE(*model.currentURL);
  EXPECT_FALSE(*model.isPlaying);
  EXPECT_EQ(*model.title, "Velmora");
}
