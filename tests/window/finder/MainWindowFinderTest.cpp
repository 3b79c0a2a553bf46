// The finder's panel as a user meets it: opened from the real main window
// under a window manager, its tabs on real WebKit pages of a site on
// 127.0.0.1, its pane handing streams to the real player, the saved links
// and the downloader.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/entry.h>
#include <gtkmm/filechoosernative.h>

#include "V3E8Vadazoz/ui/SnifferDetectedStreamsPane.h"
#include "V3E8Vadazoz/ui/SnifferView.h"
#include "V3E8Vadazoz/ui/pane/DetectedStreamsFixtures.h"
#include "platform/ScopedConnection.h"
#include "platform/SerialQueue.h"
#include "platform/SoupHttpClient.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/RecordingFileRevealer.h"
#include "support/TestHttpServer.h"
#include "support/gtk/FinderPageScript.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/MainWindowRig.h"
#include "support/gtk/RealKeyboard.h"
#include "support/gtk/WindowManager.h"
#include "toolkit/Alert.h"
#include "toolkit/NativeFileChooser.h"
#include "window/MainWindow.h"

using namespace std::chrono_literals;
using Row = SnifferDetectedStreamRow;
using Reply = TestHttpServer::Reply;

namespace {

void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

Reply html(const std::string& body) { return {200, body, "text/html"}; }

class MainWindowFinderTest : public testing::Test, protected EnglishLocale, protected MainWindowRig {
protected:
  static void SetUpTestSuite() {
    gtkTestApplication();
    media = std::make_unique<TemporaryDirectory>();
    clip = makeVideoClip(media->path(), 30, 160, 90);
    // Long enough that the page's video is still playing when it is paused.
    makeHlsVod(media->path(), HlsSegmentKind::fragmentedMP4, 30);
  }
  static void TearDownTestSuite() { media.reset(); }

  void SetUp() override {
    if (!WindowManager::displayIsX11()) GTEST_SKIP() << "the window manager is an X11 program; this display is not X11";
    ASSERT_TRUE(WindowManager::shared().isRunning()) << "openbox did not take the display";
    site.serveDirectory("/media/", media->path());
    site.serve("/paused", Reply{204, "", "text/plain"});
    window = std::make_unique<MainWindow>(MainWindow::Services{.model = model,
                                                               .videoArea = videoArea,
                                                               .faces = faces,
                                                               .localM3UStore = store,
                                                               .initialSize = initialSize,
                                                               .downloads = downloads,
                                                               .persistence = &persistence});
    window->set_application(application);
    window->present();
    ASSERT_TRUE(runMainLoopUntil([&] { return WindowManager::shared().manages(*window) && window->is_active(); }));
  }

  void TearDown() override {
    if (window) window->destroy();
    window.reset();
    persistence.drain();
  }

  // Opens the panel from the globe, as a click on it does, and waits for its
  // first tab with the panel in front.
  SnifferView& openFinder() {
    click(window->titleSetter().finderButton());
    auto& finder = window->snifferWindowController();
    auto* view = finder.content() ? dynamic_cast<SnifferView*>(&finder.content()->widget()) : nullptr;
    EXPECT_NE(view, nullptr);
    EXPECT_TRUE(runMainLoopUntil([&] {
      return view->isReady() && WindowManager::shared().manages(panel()) && panel().is_active();
    }, 30s));
    return *view;
  }
  Gtk::Window& panel() { return *window->snifferWindowController().panel(); }
  SnifferDetectedStreamsView& pane(SnifferView& view) {
    return dynamic_cast<SnifferDetectedStreamsPane&>(view.streamsPane()).view();
  }

  // Opens `path` of the site in the selected tab and waits for one stream
  // to be listed.
  Row* openPageWithOneStream(SnifferView& view, const std::string& path) {
    view.selectedTab().manager().navigate(site.url(path));
    const auto& streams = view.selectedTab().networkMonitor().streams();
    if (!runMainLoopUntil([&] { return !streams.empty() && pane(view).countLabel().get_text() == "1"; }, 30s))
      return nullptr;
    runMainLoopUntil([&] { return rowOf(view, streams[0].url) != nullptr; });
    return rowOf(view, streams[0].url);
  }
  Row* rowOf(SnifferView& view, const Url& address) {
    std::vector<Row*> rows;
    collectDetectedStreamRows(pane(view), rows);
    for (Row* row : rows) {
      if (row->stream()->url == address) return row;
    }
    return nullptr;
  }

  std::optional<std::string> evaluate(SnifferView& view, const std::string& script) {
    return pageScriptValue(view.selectedTab().webView(), script);
  }

  static inline std::unique_ptr<TemporaryDirectory> media;
  static inline std::filesystem::path clip;

  WindowSizePlanner::InitialSize initialSize;
  TemporaryDirectory downloadFolder;
  // Before the downloader reads it.
  const bool savesIntoFolder =
      (defaults.setString(M3U8DownloadManager::saveFolderKey, downloadFolder.path().string()), true);
  SoupHttpClient downloadHttp{SoupHttpClient::Options{.keepCookies = true}};
  RecordingRevealer revealer;
  M3U8DownloadManager downloads{{downloadHttp, defaults, revealer}};
  SerialQueue persistence{Scheduler::main()};
  TestHttpServer site;
  std::unique_ptr<MainWindow> window;
};

}  // namespace

// The page's <video> plays an HLS stream, fed to it through Media Source
// Extensions as sites' own players do: the pane lists it once, named after
// the page; "Open in Player" plays it in the main window, hides the panel and
// pauses the page, which tells the site.
TEST_F(MainWindowFinderTest, OpenInPlayerPlaysThePagesStreamInTheWindowAndPausesThePage) {
  site.serve("/watch.html", html(R"page(<!DOCTYPE html><title>Evening Stream</title><video muted></video><script>
const video = document.querySelector('video');
video.addEventListener('pause', () => fetch('/paused', {method: 'POST'}));
const folder = '/media/vod-fmp4/';
const source = new MediaSource();
video.src = URL.createObjectURL(source);
source.addEventListener('sourceopen', async () => {
  const lines = (await (await fetch(folder + 'index.m3u8')).text()).split('\n');
  const init = lines.find(line => line.startsWith('#EXT-X-MAP')).match(/URI="([^"]+)"/)[1];
  const buffer = source.addSourceBuffer('video/mp4; codecs="mp4v.20.8, mp4a.40.2"');
  for (const part of [init, ...lines.filter(line => line && !line.startsWith('#'))]) {
    buffer.appendBuffer(await (await fetch(folder + part)).arrayBuffer());
    await new Promise(done => buffer.addEventListener('updateend', done, {once: true}));
  }
});
video.play();
</script>)page"));
  SnifferView& view = openFinder();
  Row* row = openPageWithOneStream(view, "/watch.html");
  ASSERT_NE(row, nullptr);
  const Url stream = site.url("/media/vod-fmp4/index.m3u8");
  EXPECT_EQ(row->stream()->url, stream);
  EXPECT_EQ(row->title(), "Evening Stream");
  const std::string playing = "(v => !v.paused && v.currentTime > 0.5)(document.querySelector('video'))";
  ASSERT_TRUE(runMainLoopUntil([&] { return evaluate(view, playing) == "true"; }, 30s))
      << "the page plays the stream";
  EXPECT_EQ(site.requestCount("/paused"), 0);

  click(row->openInPlayerButton());
  EXPECT_FALSE(panel().get_visible());
  EXPECT_EQ(model.currentURL.get(), stream);
  EXPECT_EQ(model.title.get(), "Evening Stream");
  EXPECT_TRUE(waitFor([&] { return *model.isPlaying && *model.currentTime > 0.5; })) << "the window plays it";
  EXPECT_TRUE(runMainLoopUntil([&] { return site.requestCount("/paused") >= 1; }, 20s)) << "the page paused";
  EXPECT_EQ(pane(view).countLabel().get_text(), "1");
}

// Keys typed in the panel are the panel's: the player neither plays nor
// seeks nor changes its volume, and the text lands in the address field.
TEST_F(MainWindowFinderTest, KeysTypedInTheFinderNeverReachThePlayer) {
  model.play(fileUrl(clip), std::nullopt, LiveStream::no);
  ASSERT_TRUE(waitFor([&] { return *model.isPlaying && *model.currentTime > 1.0; }));
  SnifferView& view = openFinder();
  ASSERT_TRUE(waitFor([&] { return !*model.isPlaying; })) << "the globe pauses the player";
  const double time = *model.currentTime;
  const double volume = *model.volume;

  Gtk::Entry& address = view.controls()->addressField();
  address.grab_focus();
  address.set_text("");
  drainMainLoop();
  RealKeyboard keyboard;
  // The caret moves back and forth over the space before the k goes in.
  for (const char* key : {"space", "Left", "Right", "k"}) ASSERT_TRUE(keyboard.tap(key)) << key;
  EXPECT_TRUE(runMainLoopUntil([&] { return address.get_text() == " k"; })) << address.get_text();
  for (const char* key : {"Up", "Down", "K"}) ASSERT_TRUE(keyboard.tap(key)) << key;
  // What must not happen has had time to.
  runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_TRUE(panel().is_active());
  EXPECT_FALSE(*model.isPlaying);
  EXPECT_DOUBLE_EQ(*model.currentTime, time);
  EXPECT_DOUBLE_EQ(*model.volume, volume);
}

// "Save" adds one saved link; "Saved" then brings the main window forward
// on the saved links and adds nothing.
TEST_F(MainWindowFinderTest, SaveAddsOneLinkAndSavedBringsTheWindowForwardOnTheSavedLinks) {
  site.serve("/list.html",
             html("<!DOCTYPE html><title>News Channel</title><script>fetch('/live/index.m3u8')</script>"));
  site.serve("/live/index.m3u8", Reply{200, "#EXTM3U\n", "application/vnd.apple.mpegurl"});
  SnifferView& view = openFinder();
  Row* row = openPageWithOneStream(view, "/list.html");
  ASSERT_NE(row, nullptr);
  const Url stream = row->stream()->url;
  EXPECT_EQ(row->saveButton().get_label(), "Save");

  click(row->saveButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return store.entries->size() == 1; }));
  EXPECT_EQ(store.entries->front().name, "News Channel");
  EXPECT_EQ(store.entries->front().url, stream);
  ASSERT_TRUE(runMainLoopUntil([&] {
    row = rowOf(view, stream);
    return row && row->saveButton().get_label() == "Saved";
  }));
  EXPECT_FALSE(window->state().showSidebar.get());

  click(row->saveButton());
  EXPECT_TRUE(runMainLoopUntil([&] {
    return window->is_active() && window->sidebarRevealer().get_child_revealed();
  })) << "the main window comes forward";
  EXPECT_EQ(window->state().selectedSidebarSection.get(), PlayerSidebarSection::localM3U);
  EXPECT_EQ(store.entries->size(), 1u);
}

// A download started in the panel passes each of its states in its row, a
// segment at a time, and ends with the stream's bytes in the save folder.
TEST_F(MainWindowFinderTest, ADownloadFromThePanelShowsEachStateAndSavesTheExactBytes) {
  const std::string bytes = serveThreeSegmentStream(site, "/vod", 200ms);
  site.serve("/movie.html", html("<!DOCTYPE html><title>Movie</title><script>fetch('/vod/index.m3u8')</script>"));
  SnifferView& view = openFinder();
  Row* row = openPageWithOneStream(view, "/movie.html");
  ASSERT_NE(row, nullptr);
  const Url stream = row->stream()->url;

  std::vector<std::string> statuses;
  const ScopedConnection record = downloads.jobs.signalChanged().connect([&](const auto&, const auto&) {
    Row* shown = rowOf(view, stream);
    const std::string status = shown ? shown->statusText() : "no row";
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  });
  EXPECT_EQ(row->downloadButton().get_label(), "Download");
  click(row->downloadButton());
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto job = downloads.jobs->find(stream.absoluteString());
    return job != downloads.jobs->end() && !job->second.isActive;
  }, 30s));
  drainMainLoop();

  ASSERT_EQ(statuses.size(), 6u) << testing::PrintToString(statuses);
  EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.end() - 1),
            (std::vector<std::string>{"Preparing\u2026", "Starting\u2026", "33%", "66%", "100%"}));
  const std::string& last = statuses.back();
  const std::string saved = "Saved \u00B7 Downloaded in ";
  EXPECT_EQ(last.substr(0, saved.size()), saved) << last;
  EXPECT_EQ(last.substr(last.size() - 4), " sec") << last;
  const auto destination = downloads.jobs->at(stream.absoluteString()).destination;
  ASSERT_TRUE(destination);
  EXPECT_EQ(destination->parent_path(), downloadFolder.path());
  EXPECT_EQ(readFile(*destination), bytes);
  EXPECT_TRUE(panel().get_visible());
}

// The finder's folder panel belongs to the finder's panel, which stays up
// while the folder panel has the focus.
TEST_F(MainWindowFinderTest, TheSaveFolderPanelBelongsToTheFinderAndKeepsItUp) {
  SnifferView& view = openFinder();
  auto* chooser = dynamic_cast<NativeFileChooser*>(&window->snifferWindowController().services().fileChooser);
  ASSERT_NE(chooser, nullptr);
  click(pane(view).saveFolderButton());
  Gtk::FileChooserNative* folders = chooser->currentPanel();
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(folders->get_transient_for(), &panel());
  EXPECT_TRUE(runMainLoopUntil([&] { return !panel().is_active(); })) << "the folder panel has the focus";
  // What must not happen has had time to.
  runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_TRUE(panel().get_visible());
  g_signal_emit_by_name(folders->gobj(), "response", GTK_RESPONSE_CANCEL);
  EXPECT_FALSE(window->snifferWindowController().modalGuard().isRaised());
}

// A download's alert belongs to the panel and keeps it up while it has the
// focus; once it is answered, a click into the main window hides the panel.
TEST_F(MainWindowFinderTest, TheDownloadAlertKeepsThePanelUpAndTheMainWindowTakingTheFocusHidesIt) {
  site.serve("/gone.html", html("<!DOCTYPE html><title>Gone</title><script>fetch('/gone/index.m3u8')</script>"));
  SnifferView& view = openFinder();
  Row* row = openPageWithOneStream(view, "/gone.html");
  ASSERT_NE(row, nullptr);
  click(row->downloadButton());
  Alert& alert = pane(view).alert();
  ASSERT_TRUE(runMainLoopUntil([&] { return alert.shown() && alert.shown()->is_active(); }, 30s));
  EXPECT_EQ(alert.shown()->get_transient_for(), &panel());
  EXPECT_EQ(alert.shown()->property_text().get_value(), "Download Error");
  // What must not happen has had time to.
  runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_TRUE(panel().get_visible());

  alert.shown()->response(GTK_RESPONSE_OK);
  ASSERT_TRUE(runMainLoopUntil([&] { return !alert.shown() && panel().is_active(); }));
  EXPECT_TRUE(panel().get_visible());
  window->present();
  EXPECT_TRUE(runMainLoopUntil([&] { return !panel().get_visible(); })) << "hidden once the main window is active";
  EXPECT_TRUE(window->is_active());
}
