/*
 * Exercises the logic behind the network panel through its state object, without clicking any
 * widget: cleaning of the address, the delayed automatic open, the clear button, the focus rules
 * and the name field. A test edits the state as the panel would, moves time on with run, and reads
 * the outcome from the player's load count, the pending HTTP requests and the model. An edit arms
 * an open for later and a new edit replaces it, so most checks stand one millisecond before and
 * exactly at a deadline. Lists arrive only when a test answers the pending request.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "window/MainWindowStateFixture.h"
#include "window/sidebar/StreamAddressText.h"

using namespace std::chrono_literals;

namespace {

// Dereferences the result at once, so it is only for texts that parse.
Url url(std::string_view text) { return *Url::parse(text); }

// Shorter than the delay of the automatic open, so that steady typing never leaves a gap long
// enough for it to fire.
constexpr auto keystroke = 100ms;

// The connections are declared last and so are destroyed first, before the vectors their slots
// write to.
class NetworkPanelTest : public MainWindowStateFixture {
 protected:
  // Logs every change of the address.
  void logAddress() {
    // The second argument is the new text; the first is ignored.
    connections.push_back(state.address.signalChanged().connect(
        [this](const std::string&, const std::string& text) { addresses.push_back(text); }));
  }

  std::vector<std::string> addresses;
  std::vector<std::string> log;
  std::vector<ScopedConnection> connections;
};

using Texts = std::vector<std::string>;

// ---- cleaning ----

struct CleaningCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  std::string typed;
  // Equal to the typed text when there is nothing to clean, which is what the test uses to tell
  // how many changes to expect.
  std::string cleaned;
  // What opens by itself once the field is left alone; nothing when absent.
  std::optional<std::string> opens;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const CleaningCase& c, std::ostream* out) { *out << c.name; }

// The fixture is not a parameterised one, so the parameter interface is added beside it.
class AddressCleaningTest : public NetworkPanelTest, public testing::WithParamInterface<CleaningCase> {};

// Each case runs twice over: first the cleaning function alone, then the same text through the
// state, the delay and the player.
TEST_P(AddressCleaningTest, TheCleanedTextIsSetBackAndOnlyItGoesOn) {
  const auto& c = GetParam();
  EXPECT_EQ(StreamAddressText::cleaned(c.typed), c.cleaned);

  logAddress();
  state.editAddress(c.typed);
  EXPECT_EQ(*state.address, c.cleaned);
  EXPECT_EQ(addresses.size(), c.typed == c.cleaned ? 1u : 2u) << "the dirty text, and the cleaned one set back";
  run(MainWindowState::automaticOpenDelay - 1ms);
  EXPECT_EQ(player.loads, 0) << "not before the delay";
  run(1ms);
  if (c.opens) {
    // Stops here if nothing was loaded, because the next line dereferences the item.
    ASSERT_EQ(player.loads, 1);
    EXPECT_EQ(*player.item, url(*c.opens));
  } else {
    EXPECT_EQ(player.loads, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, AddressCleaningTest,
                         testing::Values(CleaningCase{"Plain", "https://h.example/a.mp4", "https://h.example/a.mp4",
                                                      "https://h.example/a.mp4"},
                                         CleaningCase{"PastedWithLineBreak", "https://h.example/a.mp4\n",
                                                      "https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"CrLfInside", "https://h.example/a\r\n.mp4",
                                                      "https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"LoneReturnInside", "https://h.exa\rmple/a.mp4",
                                                      "https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"SpaceExposedByTheBreaks", " \r\n https://h.example/a.mp4 \n ",
                                                      "https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"NoBreakSpacesAtTheEnds", "\u00A0https://h.example/a.mp4\u00A0",
                                                      "https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"TabsAtTheEnds", "\thttps://h.example/a.mp4\t",
                                                      "https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"InnerSpaceKept", "https://h.example/a b.mp4",
                                                      "https://h.example/a b.mp4", "https://h.example/a%20b.mp4"},
                                         // Not a space separator: the field keeps it, the model trims it.
                                         CleaningCase{"LineSeparatorKept", "https://h.example/a.mp4\u2028",
                                                      "https://h.example/a.mp4\u2028", "https://h.example/a.mp4"},
                                         CleaningCase{"NextLineKept", "\u0085https://h.example/a.mp4",
                                                      "\u0085https://h.example/a.mp4", "https://h.example/a.mp4"},
                                         CleaningCase{"MarkdownLink", "[Show](https://h.example/a.mp4)\r\n",
                                                      "[Show](https://h.example/a.mp4)", "https://h.example/a.mp4"},
                                         CleaningCase{"AngleBrackets", "<HTTPS://h.example/a.mp4>",
                                                      "<HTTPS://h.example/a.mp4>", "HTTPS://h.example/a.mp4"},
                                         CleaningCase{"OnlyBreaks", "\r\n\r\n", "", std::nullopt},
                                         CleaningCase{"OtherScheme", "ftp://h.example/a.mp4\n", "ftp://h.example/a.mp4",
                                                      std::nullopt},
                                         CleaningCase{"NoScheme", "h.example/a.mp4", "h.example/a.mp4", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaretCase {
  const char* name;
  std::string before;
  // Counted in characters, as is the expected position.
  int caret;
  std::string after;
  int expected;
};

void PrintTo(const CaretCase& c, std::ostream* out) { *out << c.name; }

// The function needs no state, so this runs without the window fixture.
class AddressCaretTest : public testing::TestWithParam<CaretCase> {};

TEST_P(AddressCaretTest, TheCaretStaysBehindTheCharacterItFollowed) {
  const auto& c = GetParam();
  EXPECT_EQ(StreamAddressText::caretAfterReplacing(c.before, c.caret, c.after), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Carets, AddressCaretTest,
                         testing::Values(CaretCase{"TrailingSpaceTyped", "http://h ", 9, "http://h", 8},
                                         CaretCase{"LeadingSpaceTyped", " http://h", 1, "http://h", 0},
                                         CaretCase{"PastedBreakInTheMiddle", "http://h/a\r\nb/c", 12, "http://h/ab/c",
                                                   10},
                                         CaretCase{"BeforeTheBreak", "http://h/a\nb", 10, "http://h/ab", 10},
                                         CaretCase{"CountsCharactersNotBytes", "\u00A0h\u00E9\n", 4, "h\u00E9", 2},
                                         CaretCase{"ClearedAltogether", "http://h", 3, "", 0},
                                         CaretCase{"OtherTextGoesToTheEnd", "abc", 1, "xyz1", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the automatic open ----

TEST_F(NetworkPanelTest, TypingWithinTheDelayOpensOnlyTheLastText450MillisecondsAfterTheLastKeystroke) {
  const std::string address = "https://h.example/live/index.m3u8";
  typeAddress(address, keystroke);
  EXPECT_EQ(player.loads, 0) << "every keystroke re-armed the open";
  run(MainWindowState::automaticOpenDelay - 1ms);
  EXPECT_EQ(player.loads, 0);
  run(1ms);
  ASSERT_EQ(player.loads, 1);
  EXPECT_EQ(*player.item, url(address));
  EXPECT_TRUE(*model.isLiveStream);
  EXPECT_EQ(*model.title, "Velmora") << "no name: the model's own title";
  // Waits far beyond the delay to show that the job fires once and is not repeated.
  run(2s);
  EXPECT_EQ(player.loads, 1);
}

// A pause longer than the delay counts as the end of typing, even if more follows. Each pause on a
// new address then gives a load of its own.
TEST_F(NetworkPanelTest, APauseOnAnAddressAlreadyValidOpensIt) {
  typeAddress("https://h.example/a", keystroke);
  run(MainWindowState::automaticOpenDelay);
  ASSERT_EQ(player.loads, 1);
  EXPECT_EQ(*player.item, url("https://h.example/a"));
  typeAddress("https://h.example/ab", keystroke);
  run(MainWindowState::automaticOpenDelay);
  ASSERT_EQ(player.loads, 2);
  EXPECT_EQ(*player.item, url("https://h.example/ab"));
}

TEST_F(NetworkPanelTest, AnInvalidCharacterAfterAValidAddressCancelsTheOpen) {
  state.editAddress("https://h.example");
  run(200ms);
  state.editAddress("https://h.example^");
  // Brings the time to exactly one full delay after the first edit. The second edit must have
  // withdrawn that open and not merely failed to arm another.
  run(MainWindowState::automaticOpenDelay - 200ms);
  EXPECT_EQ(player.loads, 0) << "when the first open would have come due";
  run(2s);
  EXPECT_EQ(player.loads, 0);
  // The automatic path drops a bad address silently, so no complaint appears while someone is
  // still typing.
  EXPECT_FALSE(*model.errorMessage) << "nothing was handed to the model";
}

// Both texts lead to the same address, but the delay counts from the last edit. With 450 ms, the
// first open would be due at 450 and the second, armed at 300, at 750: nothing at 450 or 749, one
// load at 750.
TEST_F(NetworkPanelTest, AChangeThatNormalisesTheSameStillOpensFromTheLastChange) {
  state.editAddress("https://h.example/a.mp4");
  run(300ms);
  state.editAddress("<https://h.example/a.mp4>");
  run(MainWindowState::automaticOpenDelay - 300ms);
  EXPECT_EQ(player.loads, 0) << "the first arming was replaced";
  run(300ms - 1ms);
  EXPECT_EQ(player.loads, 0);
  run(1ms);
  ASSERT_EQ(player.loads, 1);
  EXPECT_EQ(*player.item, url("https://h.example/a.mp4"));
}

TEST_F(NetworkPanelTest, ReturnOpensAtOnceAndTheArmedJobDoesNotOpenAgain) {
  state.movieName.set("Evening News");
  state.editAddress(" https://h.example/a.mp4");
  run(200ms);
  // Return comes 200 ms into the delay and opens without waiting. The job armed by the edit must
  // then be dropped, or the same address would load a second time.
  state.openStream();
  ASSERT_EQ(player.loads, 1);
  EXPECT_EQ(*model.title, "Evening News");
  run(2s);
  EXPECT_EQ(player.loads, 1);
}

// The two ways to open differ on bad text: the delay passes without a word, while Return hands the
// text over and the model reports the error.
TEST_F(NetworkPanelTest, OnlyReturnHandsOtherTextToTheModelWhichSaysWhatIsWrong) {
  state.editAddress("h.example/a.mp4");
  run(2s);
  EXPECT_FALSE(*model.errorMessage);
  state.openStream();
  EXPECT_EQ(*model.errorMessage, "Enter a valid HTTP or HTTPS address.");
  EXPECT_EQ(player.loads, 0);

  // The model is handed the text as typed and normalises it itself.
  state.address.set("[Show](https://h.example/a.mp4)");
  state.openStream();
  // An open that succeeds also removes the complaint left by the one before.
  EXPECT_FALSE(*model.errorMessage);
  ASSERT_EQ(player.loads, 1);
  EXPECT_EQ(*player.item, url("https://h.example/a.mp4"));
}

// A playlist address is fetched over HTTP first, so it shows as a pending request and not as a
// load.
TEST_F(NetworkPanelTest, WhileAListLoadsReturnStillOpens) {
  state.editAddress("http://lists.example.com/tv.m3u");
  run(MainWindowState::automaticOpenDelay);
  ASSERT_EQ(http.pending.size(), 1u);
  ASSERT_TRUE(*model.isLoading);
  state.openStream();
  // The first request is still unanswered. A second one shows that loading does not block Return.
  EXPECT_EQ(http.pending.size(), 2u);
}

// The automatic open arms exactly for the text the model opens when asked.
class AutomaticAndManualOpenTest : public NetworkPanelTest, public testing::WithParamInterface<const char*> {};

// Tries the automatic way first and the direct way second on the same model. The second call sets
// or clears the error message itself, so what remains afterwards is the verdict on this text
// alone.
TEST_P(AutomaticAndManualOpenTest, BothAgree) {
  const std::string text = GetParam();
  state.editAddress(text);
  run(MainWindowState::automaticOpenDelay);
  // Whatever the armed job hands the model shows: a load, or the model's
  // complaint.
  const bool armed = player.loads > 0 || model.errorMessage->has_value();
  model.openRemote(text, std::nullopt);
  EXPECT_EQ(armed, !model.errorMessage->has_value()) << text;
}

// The table does not say which texts are good, only that both ways must judge each one alike. The
// tests are numbered by position, so the text is added to the failure message.
INSTANTIATE_TEST_SUITE_P(Texts, AutomaticAndManualOpenTest,
                         testing::Values("https://h.example/a.mp4", "HTTP://H.EXAMPLE/", "http://h",
                                         "[x](https://h.example/a)", "<https://h.example/a>", "<>", "ftp://h.example/a",
                                         "h.example/a", "file:///tmp/a.mp4", "http://[bad", "http://h:70000/",
                                         "http://h^/", "https:"));

// An empty field means that there is no remote address to go back to, but it must not interrupt
// what is playing.
TEST_F(NetworkPanelTest, EmptyingTheFieldForgetsTheRemoteSourceButLeavesPlaybackRunning) {
  state.editAddress("https://h.example/a.mp4");
  run(MainWindowState::automaticOpenDelay);
  ASSERT_TRUE(*model.isPlaying);
  state.editAddress("");
  EXPECT_TRUE(*model.isPlaying);
  // Kept so that the check shows no further load, whatever the count was before.
  const int loads = player.loads;
  run(MainWindowState::automaticOpenDelay);
  EXPECT_EQ(player.loads, loads) << "nothing is armed";
  // After a stop, the toggle would play the last source again. With the source forgotten it can
  // only show a toast.
  model.stop();
  model.togglePlayback();
  EXPECT_FALSE(*model.isPlaying) << "nothing left to play again";
  EXPECT_TRUE(model.toastMessage->has_value());

  // A local file is not forgotten.
  model.play(url("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
  // The field is already empty at this point, so a character goes in first to make emptying it a
  // real change.
  state.editAddress("x");
  state.editAddress("");
  model.stop();
  model.togglePlayback();
  EXPECT_TRUE(*model.isPlaying);
  EXPECT_EQ(*player.item, url("file:///tmp/clip.mp4"));
}

// ---- the clear button ----

TEST_F(NetworkPanelTest, TheClearButtonResetsThePanelInOrderAndStopsPlayback) {
  state.editAddress("http://lists.example.com/tv.m3u");
  run(MainWindowState::automaticOpenDelay);
  ASSERT_EQ(http.pending.size(), 1u);
  // Answers the first pending request with a list of one channel, so that the clear button has a
  // list to empty.
  http.answer(0, "#EXTINF:-1,One\nhttp://h.example.com/1.m3u8\n");
  run();
  ASSERT_EQ(state.networkPlaylist->size(), 1u);
  // Played after the list, so that something is running for the clear button to stop and a local
  // file is the last source.
  model.play(url("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
  state.toggleMovieName();
  state.editMovieName("Name");
  state.channelSearch.set("news");
  state.selectedCountryCode.set("DE");
  state.selectedCategory.set("News");
  state.editAddress("https://h.example/next.mp4");
  ASSERT_TRUE(PlayerModel::remoteURL(PlayerModel::normalizedRemoteAddress(*state.address))) << "an open is armed";
  // Lets work that is already due finish before the slots are connected, so the log holds nothing
  // but what the clear button causes.
  run();

  // The slots below write into one log, which makes the order across different values visible and
  // not only the number of changes.
  const auto note = [this](std::string entry) { log.push_back(std::move(entry)); };
  connections.push_back(state.address.signalChanged().connect(
      [&](const auto&, const std::string& text) { note("address '" + text + "'"); }));
  connections.push_back(state.movieName.signalChanged().connect(
      [&](const auto&, const std::string& text) { note("name '" + text + "'"); }));
  connections.push_back(state.channelSearch.signalChanged().connect([&](const auto&, const auto&) { note("search"); }));
  connections.push_back(
      state.selectedCountryCode.signalChanged().connect([&](const auto&, const auto&) { note("country"); }));
  connections.push_back(
      state.selectedCategory.signalChanged().connect([&](const auto&, const auto&) { note("category"); }));
  connections.push_back(state.networkPlaylist.signalChanged().connect(
      [&](const auto&, const auto& list) { note("list " + std::to_string(list.size())); }));
  connections.push_back(model.playlist.signalChanged().connect(
      [&](const auto&, const auto& list) { note("model list " + std::to_string(list.size())); }));
  connections.push_back(model.isPlaying.signalChanged().connect(
      [&](const auto&, bool playing) { note(playing ? "playing" : "stopped"); }));
  connections.push_back(state.isStreamAddressFocused.signalChanged().connect(
      [&](const auto&, bool focused) { note(focused ? "focused" : "unfocused"); }));

  state.clearNetworkStream();
  // The address comes first and the focus last. The panel's list empties before the model's, and
  // playback stops after both. A value that changed twice would show up as an extra entry.
  EXPECT_EQ(log, (Texts{"address ''", "name ''", "search", "country", "category", "list 0", "model list 0", "stopped",
                        "focused"}))
      << "the emptied address runs its reaction once";
  run();
  // Nothing at all may be waiting, neither the open armed by the last edit nor a job from the
  // clearing itself.
  EXPECT_EQ(scheduler.pendingCount(), 0u) << "no open is left armed";
  EXPECT_TRUE(*state.showMovieName) << "the name field stays as it was";
  EXPECT_FALSE(*model.currentURL);
  const int loads = player.loads;
  run(2s);
  EXPECT_EQ(player.loads, loads) << "the armed open was dropped";

  // The file played last is still there to play again.
  model.togglePlayback();
  // Emptying the address forgets a remote source only, so the toggle can play the local file
  // again.
  EXPECT_EQ(*player.item, url("file:///tmp/clip.mp4"));
}

TEST_F(NetworkPanelTest, TheClearButtonDropsAListStillLoading) {
  state.editAddress("http://lists.example.com/tv.m3u");
  run(MainWindowState::automaticOpenDelay);
  ASSERT_EQ(http.pending.size(), 1u);
  ASSERT_TRUE(*model.isLoading);
  state.clearNetworkStream();
  EXPECT_FALSE(*model.isLoading);
  // The answer comes after the clearing. It must be ignored, or the channels would appear in a
  // panel that was just emptied.
  http.answer(0, "#EXTINF:-1,One\nhttp://h.example.com/1.m3u8\n");
  run();
  EXPECT_TRUE(model.playlist->empty());
  EXPECT_TRUE(state.networkPlaylist->empty());
}

// ---- the two focus rules ----

TEST_F(NetworkPanelTest, ChoosingNetworkThenTheSavedLinksWithinTheDelayGivesNoFocus) {
  // Opening the sidebar on the network section focuses the address by itself after the delay. That
  // focus is let through and then given up, so the rest of the test starts without it.
  state.toggleSidebarFromButton();
  run(MainWindowState::addressFocusDelay);
  ASSERT_TRUE(*state.isStreamAddressFocused);
  state.addressFocusChangedByUser(false);

  // Arms a focus job. The other section is chosen 100 ms later, before the job is due.
  state.clickSection(PlayerSidebarSection::network);
  run(100ms);
  state.clickSection(PlayerSidebarSection::localM3U);
  EXPECT_FALSE(*state.isStreamAddressFocused);
  // Long enough for the job to have run. It looks at the selected section when it fires, not when
  // it was armed.
  run(1s);
  EXPECT_FALSE(*state.isStreamAddressFocused) << "the Network click's job found the section changed";
  EXPECT_EQ(*state.selectedSidebarSection, PlayerSidebarSection::localM3U);
}

TEST_F(NetworkPanelTest, ChoosingNetworkFocusesTheAddressLaterOnlyWhileTheSidebarIsShown) {
  state.toggleSidebarFromButton();
  run(1s);
  state.addressFocusChangedByUser(false);
  state.channelSearch.set("news");
  state.selectedCountryCode.set("DE");
  state.selectedCategory.set("News");

  // Already selected: still clears and focuses.
  state.clickSection(PlayerSidebarSection::network);
  // The search and both filters are cleared by the click itself, while the focus waits for its
  // delay.
  EXPECT_EQ(*state.channelSearch, "");
  EXPECT_FALSE(*state.selectedCountryCode);
  EXPECT_FALSE(*state.selectedCategory);
  run(MainWindowState::addressFocusDelay - 1ms);
  EXPECT_FALSE(*state.isStreamAddressFocused);
  run(1ms);
  EXPECT_TRUE(*state.isStreamAddressFocused);

  // Hidden within the delay: no focus.
  state.addressFocusChangedByUser(false);
  state.clickSection(PlayerSidebarSection::network);
  run(100ms);
  // Closes the sidebar before the job is due, so the address field must not take a focus nobody
  // can see.
  state.toggleSidebarFromButton();
  run(1s);
  EXPECT_FALSE(*state.isStreamAddressFocused);
}

TEST_F(NetworkPanelTest, ChoosingTheSavedLinksTakesTheFocusAtOnceAndClearsTheSearch) {
  state.toggleSidebarFromButton();
  run(1s);
  ASSERT_TRUE(*state.isStreamAddressFocused);
  state.channelSearch.set("news");
  state.selectedCategory.set("News");
  state.clickSection(PlayerSidebarSection::localM3U);
  // No time has passed since the click: focus is given late but taken away immediately.
  EXPECT_FALSE(*state.isStreamAddressFocused);
  EXPECT_EQ(*state.channelSearch, "");
  EXPECT_FALSE(*state.selectedCategory);
  EXPECT_EQ(*state.selectedSidebarSection, PlayerSidebarSection::localM3U);
}

// ---- the name ----

TEST_F(NetworkPanelTest, TheNameRetitlesALiveStreamWithEveryChange) {
  // Retitling while typing applies because this is a live stream; a playing file keeps its own
  // title until the next open.
  model.play(url("https://h.example/live/index.m3u8"), std::nullopt, LiveStream::yes);
  state.toggleMovieName();
  ASSERT_TRUE(*state.showMovieName);
  state.editMovieName("N");
  EXPECT_EQ(*model.title, "N");
  state.editMovieName("  News ");
  // The title is trimmed, and an emptied name brings back the model's default title.
  EXPECT_EQ(*model.title, "News");
  state.editMovieName("");
  EXPECT_EQ(*model.title, "Velmora");
  // Sets the value directly, past the edit method, so the title does not follow until the name is
  // submitted.
  state.movieName.set("Sport");
  model.title.set("Other");
  state.submitMovieName();
  EXPECT_EQ(*model.title, "Sport") << "Return retitles with the current name";

  // Hidden, the name is kept and still names the next open.
  state.toggleMovieName();
  EXPECT_FALSE(*state.showMovieName);
  EXPECT_EQ(*state.movieName, "Sport");
  state.editAddress("https://h.example/a.mp4");
  run(MainWindowState::automaticOpenDelay);
  EXPECT_EQ(*model.title, "Sport");
}

TEST_F(NetworkPanelTest, TheNameWaitsForTheNextOpenWhileAFilePlays) {
  model.play(url("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
  state.toggleMovieName();
  state.editMovieName("Film");
  // The name is stored but the file keeps its title. The open that follows picks the name up.
  EXPECT_EQ(*model.title, "clip.mp4");
  state.editAddress("https://h.example/a.mp4");
  state.openStream();
  EXPECT_EQ(*model.title, "Film");
}

TEST_F(NetworkPanelTest, TheToggleShowsAndHidesTheFieldAndTheSidebarClosesIt) {
  state.hoverMovieNameToggle(true);
  EXPECT_TRUE(*state.movieNameToggleHovered);
  state.toggleMovieName();
  EXPECT_TRUE(*state.showMovieName);
  state.editMovieName("Kept");
  // This toggle opens the sidebar, and it hides the name field without touching the text in it.
  state.toggleSidebarFromButton();
  EXPECT_FALSE(*state.showMovieName);
  EXPECT_EQ(*state.movieName, "Kept");
  state.hoverMovieNameToggle(false);
  EXPECT_FALSE(*state.movieNameToggleHovered);
}

}  // namespace
