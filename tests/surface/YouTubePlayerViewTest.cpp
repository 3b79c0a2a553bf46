/*
 * Runs YouTubePlayerView's page in a live web view, with a local server handing out a fake player
 * script in place of the IFrame API. Commands go from the test through YouTubePlayerRegistry to a
 * script in the page and on to the fake player, which notes them in stub.calls for WebPageProbe to
 * read back. Play and pause travel the other way, from the player's state event to the
 * playingChanged callback. The script address and page origin are static settings, so they are set
 * before a view is made and reset after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>

#include "platform/GObjectPtr.h"
#include "platform/NotificationCenter.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/WebPageProbe.h"
#include "surface/YouTubePlayerRegistry.h"
#include "surface/YouTubePlayerView.h"
#include "toolkit/PlayerSurfaceRegistry.h"

using namespace std::chrono_literals;

namespace {

// Stands in for the IFrame Player API: a YT.Player that records how it was
// made and what it was asked, playing from 5 s in.
constexpr const char* fakePlayerAPI = R"js(
window.stub = { created: [], calls: [] };
window.YT = {
  PlayerState: { UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2 },
  Player: function (element, options) {
    var self = this, state = -1, time = 5;
    stub.created.push({ element: element, options: options });
    function note(call) { stub.calls.push(call); }
    this.getPlayerState = function () { return state; };
    function enter(newState) {
      state = newState;
      if (options.events.onStateChange) options.events.onStateChange({ target: self, data: state });
    }
    this.playVideo = function () { note('playVideo'); enter(1); };
    this.pauseVideo = function () { note('pauseVideo'); enter(2); };
    this.getCurrentTime = function () { return time; };
    this.seekTo = function (seconds, allowSeekAhead) { note('seekTo ' + seconds + ' ' + allowSeekAhead); time = seconds; };
    this.setVolume = function (volume) { note('setVolume ' + volume); };
    this.mute = function () { note('mute'); };
    this.unMute = function () { note('unMute'); };
    setTimeout(function () { options.events.onReady({ target: self }); }, 0);
  }
};
// As the real API does, the ready callback comes after the page has defined it.
setTimeout(function () { onYouTubeIframeAPIReady(); }, 0);
)js";

// A player that cannot play what it was given: it reports an error once made.
constexpr const char* refusingPlayerAPI = R"js(
window.YT = {
  PlayerState: { UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2 },
  Player: function (element, options) {
    setTimeout(function () { options.events.onError({ target: this, data: 150 }); }, 0);
  }
};
setTimeout(function () { onYouTubeIframeAPIReady(); }, 0);
)js";

YouTubeContent content(std::optional<std::string> video, std::optional<std::string> playlist) {
  return YouTubeContent{std::move(video), std::move(playlist)};
}

class YouTubePlayerViewTest : public ::testing::Test {
protected:
  YouTubePlayerViewTest() {
    server.serve("/iframe_api", {200, fakePlayerAPI, "text/javascript"});
    YouTubePlayerView::setIFrameAPIScriptAddressForTesting(server.url("/iframe_api").absoluteString());
    YouTubePlayerView::setPageOriginForTesting(origin());
    window.set_default_size(480, 270);
    window.present();
  }
  ~YouTubePlayerViewTest() override {
    window.unset_child();
    window.destroy();
    // The overrides are static: left set, they would point later tests at a server that is gone.
    YouTubePlayerView::setIFrameAPIScriptAddressForTesting(std::nullopt);
    YouTubePlayerView::setPageOriginForTesting(std::nullopt);
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

  std::unique_ptr<YouTubePlayerView> show(const YouTubeContent& shown,
                                          std::function<void(bool)> playingChanged = {}) {
    // The caller owns the view and the window merely shows its widget, so the returned pointer has
    // to be kept for as long as the page is needed.
    auto view = std::make_unique<YouTubePlayerView>(shown, std::move(playingChanged));
    window.set_child(view->webView());
    return view;
  }

  // The options the page made its player with, once it has.
  nlohmann::json playerOptions(YouTubePlayerView& view) {
    WebPageProbe page(view.webView());
    // window.stub is undefined until the API script has run, hence the first half of the
    // condition. A length of exactly 1 also catches a page that has already made two players.
    EXPECT_TRUE(page.waitUntil("window.stub && stub.created.length === 1"));
    return page.value("stub.created[0]");
  }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  TestHttpServer server;
  Gtk::Window window;
};

}  // namespace

TEST_F(YouTubePlayerViewTest, ThePageMakesThePlayerForAVideoAPlaylistOrBoth) {
  {
    YouTubePlayerView::setPageOriginForTesting(std::nullopt);
    EXPECT_EQ(YouTubePlayerView::pageOrigin(), "https://player.velmora.app");
    const auto html = YouTubePlayerView::pageHTML(content("abc", std::nullopt));
    EXPECT_NE(html.find("origin: 'https://player.velmora.app'"), std::string::npos);
    YouTubePlayerView::setPageOriginForTesting(origin());
  }
  const nlohmann::json baseVars = {{"autoplay", 1}, {"controls", 1},    {"playsinline", 1},
                                   {"rel", 0},      {"enablejsapi", 1}, {"origin", origin()}};
  {
    auto view = show(content("dQw4w9WgXcQ", std::nullopt));
    const auto made = playerOptions(*view);
    EXPECT_EQ(made["element"], "player");
    EXPECT_EQ(made["options"]["width"], "100%");
    EXPECT_EQ(made["options"]["height"], "100%");
    EXPECT_EQ(made["options"]["videoId"], "dQw4w9WgXcQ");
    EXPECT_EQ(made["options"]["playerVars"], baseVars);
    WebPageProbe page(view->webView());
    EXPECT_EQ(page.value("document.baseURI"), origin() + "/");
    EXPECT_TRUE(page.waitUntil("stub.calls[0] === 'playVideo'")) << "the video starts once the player is ready";
    EXPECT_EQ(page.value("typeof player"), "object");
  }
  {
    auto view = show(content(std::nullopt, "PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG"));
    const auto made = playerOptions(*view);
    // JSON.stringify drops keys whose value is undefined, so this holds whether the page leaves
    // videoId out or sets it to undefined, but not if it is null.
    EXPECT_FALSE(made["options"].contains("videoId"));
    auto vars = baseVars;
    vars["listType"] = "playlist";
    vars["list"] = "PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG";
    EXPECT_EQ(made["options"]["playerVars"], vars);
  }
  {
    auto view = show(content("M7lc1UVf-VE", "PL123"));
    const auto made = playerOptions(*view);
    EXPECT_EQ(made["options"]["videoId"], "M7lc1UVf-VE");
    EXPECT_EQ(made["options"]["playerVars"]["listType"], "playlist");
    EXPECT_EQ(made["options"]["playerVars"]["list"], "PL123");
  }
  EXPECT_EQ(server.requestCount("/iframe_api"), 3);
}

TEST_F(YouTubePlayerViewTest, TheSameContentKeepsThePageAndANewOneReloadsTheSameView) {
  auto view = show(content("first", std::nullopt));
  EXPECT_EQ(view->loadedContentID(), "first|");
  WebPageProbe page(view->webView());
  ASSERT_TRUE(page.waitUntil("window.stub && stub.created.length === 1"));
  // The mark lives in the page's window object and lasts as long as the page: still true means no
  // reload, undefined means a new page.
  page.evaluate("window.stillTheSamePage = true");
  auto* webView = &view->webView();

  view->update(content("first", std::nullopt));
  // There is no event to wait for when nothing should happen; 200 ms gives an unwanted reload time
  // to show in the load count.
  runMainLoopUntil([] { return false; }, 200ms);
  EXPECT_EQ(view->webView().finishedLoadCount(), 1);
  EXPECT_EQ(page.value("window.stillTheSamePage"), true);

  view->update(content("second", "PL9"));
  EXPECT_EQ(view->loadedContentID(), "second|PL9");
  // This wait must come before playerOptions(): the old page already has one created player, so
  // the check there could pass too early and return the options of the first video.
  ASSERT_TRUE(runMainLoopUntil([&] { return view->webView().finishedLoadCount() == 2; }));
  EXPECT_EQ(&view->webView(), webView);
  const auto made = playerOptions(*view);
  EXPECT_EQ(made["options"]["videoId"], "second");
  EXPECT_EQ(made["options"]["playerVars"]["list"], "PL9");
  EXPECT_TRUE(page.value("window.stillTheSamePage").is_null());
}

TEST_F(YouTubePlayerViewTest, EveryTransportScriptDrivesThePlayer) {
  auto view = show(content("abc", std::nullopt));
  WebPageProbe page(view->webView());
  ASSERT_TRUE(page.waitUntil("window.stub && stub.calls[0] === 'playVideo'"));
  // Once ready, the page has called playVideo by itself, which leaves the fake in state 1,
  // playing. So the first toggle below has to pause, and clearing the record leaves each step just
  // its own calls.
  page.evaluate("stub.calls = []");
  auto& registry = YouTubePlayerRegistry::shared();
  ASSERT_EQ(registry.webView(), &view->webView());

  // Scripts reach the page on their own time, so the helper first waits for the number of calls,
  // then compares names and order, then empties the record for the next step.
  const auto expectCalls = [&](nlohmann::json expected) {
    EXPECT_TRUE(page.waitUntil("stub.calls.length === " + std::to_string(expected.size())));
    EXPECT_EQ(page.value("stub.calls"), expected);
    page.evaluate("stub.calls = []");
  };
  registry.togglePlayback();
  expectCalls({"pauseVideo"});
  registry.togglePlayback();
  expectCalls({"playVideo"});
  // The fake starts at 5 s: 5 - 20 gives -15, held at 0. Its seekTo stores the new time, so the
  // next skip counts from there: 0 + 7.5 = 7.5.
  registry.skip(-20);
  expectCalls({"seekTo 0 true"});
  registry.skip(7.5);
  expectCalls({"seekTo 7.5 true"});
  // 0.5 becomes 50 on the player's scale of 0 to 100. Setting a volume unmutes as well, whereas
  // the mute calls below leave the volume alone.
  registry.setVolume(0.5);
  expectCalls({"unMute", "setVolume 50"});
  registry.setMuted(true);
  expectCalls({"mute"});
  registry.setMuted(false);
  expectCalls({"unMute"});
}

TEST_F(YouTubePlayerViewTest, AnIdThatClosesTheScriptArrivesIntactAndRunsNothing) {
  // Holds what could end a string or a script element early: a closing tag, a comment opener, a
  // quote, a backslash, and the two Unicode separators that older JavaScript did not allow inside
  // a string literal.
  const std::string hostile = "a</script><script>window.hacked=1</script>&<!--\u2028\u2029\"\\";
  const auto literal = YouTubePlayerView::javascriptString(hostile);
  // An HTML parser looks for the closing script tag without regard to JavaScript quoting, so
  // escaping quotes is not enough: the angle brackets must not appear in the literal at all.
  EXPECT_EQ(literal.find('<'), std::string::npos);
  EXPECT_EQ(literal.find('>'), std::string::npos);
  EXPECT_EQ(literal.find('&'), std::string::npos);
  EXPECT_EQ(YouTubePlayerView::javascriptString(std::nullopt), "null");
  EXPECT_EQ(YouTubePlayerView::javascriptString(std::string("\xff")), "null") << "not UTF-8";

  auto view = show(content(hostile, hostile));
  const auto made = playerOptions(*view);
  EXPECT_EQ(made["options"]["videoId"], hostile);
  EXPECT_EQ(made["options"]["playerVars"]["list"], hostile);
  WebPageProbe page(view->webView());
  EXPECT_EQ(page.value("typeof window.hacked"), "undefined");
  EXPECT_EQ(page.value("document.scripts.length"), 2);
}

TEST_F(YouTubePlayerViewTest, ClicksReachThePageAndNeverTakeTheWindowFullScreen) {
  auto view = show(content("abc", std::nullopt));
  EXPECT_FALSE(view->webView().allowsPageFullScreen());
  WebPageProbe page(view->webView());
  ASSERT_TRUE(page.waitUntil("window.stub && stub.created.length === 1"));

  std::vector<const void*> clicks;
  auto token = NotificationCenter::defaultCenter().addObserver(
      NotificationName::playerSurfaceClicked, [&](const Notification& note) { clicks.push_back(note.object); });
  // Press the view's capture-phase click controller as a double click does.
  GtkGesture* click = nullptr;
  const auto controllers =
      GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(view->webView().Gtk::Widget::gobj()));
  for (guint index = 0; index < g_list_model_get_n_items(controllers.get()); ++index) {
    const auto controller = GObjectPtr<GtkEventController>::adopt(
        static_cast<GtkEventController*>(g_list_model_get_item(controllers.get(), index)));
    if (GTK_IS_GESTURE_CLICK(controller.get()) &&
        gtk_event_controller_get_propagation_phase(controller.get()) == GTK_PHASE_CAPTURE) {
      // The pointer stays valid after controller gives up its reference, as the widget keeps its
      // controllers alive.
      click = GTK_GESTURE(controller.get());
    }
  }
  ASSERT_NE(click, nullptr);
  // The arguments are the press count and the position. Handlers run inside the emission, so both
  // posts are in clicks straight after, the second press of the double click included.
  g_signal_emit_by_name(click, "pressed", 1, 10.0, 10.0);
  g_signal_emit_by_name(click, "pressed", 2, 10.0, 10.0);
  EXPECT_EQ(clicks, (std::vector<const void*>{&window, &window}));

  // A page asking for full screen on its own is refused as well.
  page.evaluate(
      "window.fullScreenAnswer = 'pending';"
      "var e = document.documentElement;"
      "if (typeof e.requestFullscreen !== 'function') { window.fullScreenAnswer = 'unavailable'; }"
      "else { e.requestFullscreen().then(function () { window.fullScreenAnswer = 'entered'; },"
      "                                  function () { window.fullScreenAnswer = 'refused'; }); }");
  // The answer comes through a promise that may settle after evaluate() has returned; pending
  // marks the time until then. Both refused and unavailable pass below.
  ASSERT_TRUE(page.waitUntil("window.fullScreenAnswer !== 'pending'"));
  EXPECT_NE(page.value("window.fullScreenAnswer"), "entered");
  runMainLoopUntil([] { return false; }, 100ms);
  EXPECT_FALSE(window.is_fullscreen());
}

TEST_F(YouTubePlayerViewTest, TearingDownAnOlderViewLeavesTheNewerOneRegistered) {
  auto older = show(content("older", std::nullopt));
  EXPECT_EQ(YouTubePlayerRegistry::shared().webView(), &older->webView());
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), &older->webView());
  // The newer view is made while the older still exists, so the older's teardown comes last and
  // must leave alone a registration that is no longer its own; clearing it blindly would leave
  // playback commands without a view.
  auto newer = std::make_unique<YouTubePlayerView>(content("newer", std::nullopt));
  window.unset_child();
  window.set_child(newer->webView());
  older.reset();
  EXPECT_EQ(YouTubePlayerRegistry::shared().webView(), &newer->webView());
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), &newer->webView());

  // A script asked for before the last view goes away finds no view when it
  // runs, and does nothing.
  YouTubePlayerRegistry::shared().togglePlayback();
  window.unset_child();
  newer.reset();
  EXPECT_EQ(YouTubePlayerRegistry::shared().webView(), nullptr);
  EXPECT_EQ(PlayerSurfaceRegistry::shared().surface(), nullptr);
  drainMainLoop();
}

TEST_F(YouTubePlayerViewTest, ThePageSaysWhetherItsPlayerPlays) {
  // Declared before the view, so it outlives the callback that writes to it.
  std::vector<bool> heard;
  auto view = show(content("abc", std::nullopt), [&](bool playing) { heard.push_back(playing); });
  // The fake enters state 1 on playVideo and 2 on pauseVideo, which arrive here as true and false.
  // Each wait compares the whole history, so a doubled or misplaced report fails this wait or a
  // later one.
  ASSERT_TRUE(runMainLoopUntil([&] { return heard == std::vector<bool>{true}; }, 10s)) << "started when ready";
  YouTubePlayerRegistry::shared().togglePlayback();
  ASSERT_TRUE(runMainLoopUntil([&] { return heard == std::vector<bool>{true, false}; }, 10s));
  YouTubePlayerRegistry::shared().togglePlayback();
  EXPECT_TRUE(runMainLoopUntil([&] { return heard == std::vector<bool>{true, false, true}; }, 10s));
}

TEST_F(YouTubePlayerViewTest, APageThatCannotPlaySaysSoAndKeepsSaying) {
  server.serve("/refusing_api", {200, refusingPlayerAPI, "text/javascript"});
  // Two ways to end up without playback: nothing is served at the first address, so no API
  // arrives; at the second the script loads but its player reports an error.
  for (const char* api : {"/no_such_api", "/refusing_api"}) {
    SCOPED_TRACE(api);
    YouTubePlayerView::setIFrameAPIScriptAddressForTesting(server.url(api).absoluteString());
    std::vector<bool> heard;
    auto view = show(content("abc", std::nullopt), [&](bool playing) { heard.push_back(playing); });
    ASSERT_TRUE(runMainLoopUntil([&] { return heard == std::vector<bool>{false}; }, 10s));
    // Asked to play, a page without a player still plays nothing.
    YouTubePlayerRegistry::shared().togglePlayback();
    // The repeated false has to be reported again, not dropped as unchanged.
    EXPECT_TRUE(runMainLoopUntil([&] { return heard == std::vector<bool>{false, false}; }, 10s));
    window.unset_child();
  }
}
