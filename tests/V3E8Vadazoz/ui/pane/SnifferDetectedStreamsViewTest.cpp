/*
 * Drives the pane of detected streams through its buttons and through reports to its monitor, then
 * checks what the rows, labels and services hold afterwards. One fixture builds the view with its
 * services and keeps what leaves it: streams handed to the player, folders opened, files revealed.
 * Work put on the manual clock waits until a test turns that clock, and rows are laid out as the
 * main loop runs, so a test makes a change, settles or spins, and then reads the result. Rows are
 * looked up by address, and looked up again after the list has changed, because a list view may
 * reuse a row widget for another entry. Free helpers read texts and colours from the widgets and
 * stand in for the pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtkmm/listview.h>
#include <gtkmm/window.h>

#include "V3E8Vadazoz/ui/SnifferDetectedStreamsView.h"
#include "V3E8Vadazoz/ui/pane/DetectedStreamsFixtures.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "platform/SoupHttpClient.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/RecordingFileRevealer.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/WidgetScreenshot.h"

using namespace std::chrono_literals;
using Row = SnifferDetectedStreamRow;
using Reply = TestHttpServer::Reply;

namespace {

// The texts of every label under `widget` that shows, buttons' included.
void collectTexts(Gtk::Widget& widget, std::vector<std::string>& texts) {
  // A hidden widget ends the descent, so labels beneath it are left out even if their own flag is
  // set. The flag is the widget's own: a page that a GtkStack holds back still counts as visible
  // here.
  if (!widget.get_visible()) return;
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts.push_back(label->get_text());
  // Children follow their parent in sibling order, which lets a caller compare the texts with an
  // exact list.
  for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
    collectTexts(*child, texts);
}

// The handlers run before this returns, with no pressed look to wait for. The signal is emitted
// whatever the button's state, so a test that cares whether the button shows or is sensitive must
// check that itself.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The opacities of the fills in `widget`'s drawing that are neither its
// lines nor its dimmed texts: those of the accent colour, read from GTK's
// own text form of the drawing.
std::vector<double> translucentFills(Gtk::Widget& widget) {
  // The node is null when the widget draws nothing; the result is then empty.
  const RenderNodePtr node = widgetDrawing(widget);
  std::vector<double> fills;
  if (!node) return fills;
  const GBytesPtr bytes(gsk_render_node_serialize(node.get()));
  // The length comes from the bytes object, since its data need not end in a zero byte.
  const std::string drawing(static_cast<const char*>(g_bytes_get_data(bytes.get(), nullptr)),
                            g_bytes_get_size(bytes.get()));
  // GTK writes an opaque colour as rgb(...), without the fourth number, so the pattern meets
  // translucent colours alone. Groups 1 to 3 are the channels, group 4 the opacity.
  const std::regex fill(R"(color: rgba\((\d+),(\d+),(\d+),([0-9.]+)\))");
  for (auto match = std::sregex_iterator(drawing.begin(), drawing.end(), fill); match != std::sregex_iterator(); ++match) {
    // Equal channels mean a grey, which is how lines and dimmed texts are told apart from the
    // accent. For example, rgba(10,20,30,0.0902) is kept and rounded to 0.09, while
    // rgba(0,0,0,0.5) is skipped. Rounding to hundredths lets tests compare with literals such as
    // 0.09 exactly.
    const bool grey = (*match)[1] == (*match)[2] && (*match)[2] == (*match)[3];
    if (!grey) fills.push_back(std::round(std::stod((*match)[4]) * 100) / 100);
  }
  // std::unique drops equal neighbours only, so the values are sorted first. A fill drawn several
  // times is then listed once.
  std::sort(fills.begin(), fills.end());
  fills.erase(std::unique(fills.begin(), fills.end()), fills.end());
  return fills;
}

// The pointer entering or leaving `widget`, as its motion controller hears
// it (GTK 4 offers no public way to inject input).
void hover(Gtk::Widget& widget, bool entering) {
  // Both the list and the items taken from it come with a reference the caller owns; adopting them
  // releases it at the end of the scope.
  const auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget.gobj()));
  for (guint index = 0; index < g_list_model_get_n_items(controllers.get()); ++index) {
    const auto controller = GObjectPtr<GtkEventController>::adopt(
        static_cast<GtkEventController*>(g_list_model_get_item(controllers.get(), index)));
    // Other controllers, such as those for clicks or keys, are passed over. Only the widget's own
    // controllers hear the signal, not those of its parents or children, so the caller must name
    // the very widget that reacts to the pointer.
    if (GTK_IS_EVENT_CONTROLLER_MOTION(controller.get())) {
      if (entering)
        g_signal_emit_by_name(controller.get(), "enter", 2.0, 2.0);
      else
        g_signal_emit_by_name(controller.get(), "leave");
    }
  }
}

// The pane on the real monitor, saved links and downloader, on a manual
// clock, in a window of its own; the downloads reach a real server.
class SnifferDetectedStreamsViewTest : public ::testing::Test {
protected:
  // By now all members exist. The window is presented before settling because rows count as on
  // screen only once they are mapped.
  SnifferDetectedStreamsViewTest() {
    window.set_default_size(1000, 600);
    window.set_child(view);
    window.present();
    settle();
  }
  ~SnifferDetectedStreamsViewTest() override {
    // An alert left open by a failed test is closed first. The view then leaves the window while
    // both are alive, and the loop is drained last so that callbacks still queued run before the
    // members they may use are destroyed.
    view.alert().dismiss();
    window.unset_child();
    drainMainLoop();
  }

  // Lets the list lay its rows out and the clock's turns run.
  void settle() {
    // Work already due runs first, as it may change the list. The condition below is never true,
    // so the loop turns for the full 50 ms and frames can be laid out; the second run picks up
    // what those turns scheduled.
    clock.runPending();
    runMainLoopUntil([] { return false; }, 50ms);
    clock.runPending();
  }
  // The rows on screen, top first.
  std::vector<Row*> rows() {
    std::vector<Row*> found;
    collectDetectedStreamRows(view, found);
    // The tree order of a list view's rows need not be their order on screen, so they are sorted
    // by their height within the view.
    const auto top = [this](Row* row) {
      double x = 0, y = 0;
      row->translate_coordinates(view, 0, 0, x, y);
      return y;
    };
    std::sort(found.begin(), found.end(), [&](Row* a, Row* b) { return top(a) < top(b); });
    return found;
  }
  std::vector<std::string> shownTitles() {
    std::vector<std::string> titles;
    for (Row* row : rows()) titles.push_back(row->title());
    return titles;
  }
  // The whole address must match, query included. The reference names a widget rather than a
  // stream: after a change to the list, ask again.
  Row& rowOf(const std::string& address) {
    for (Row* row : rows()) {
      if (row->stream()->url.absoluteString() == address) return *row;
    }
    // The failure is recorded without leaving the function, which must still return a row; the
    // checks after it then run against the topmost one.
    ADD_FAILURE() << "no row shows " << address;
    return *rows().front();
  }
  // The address must parse, as the result is dereferenced unchecked. The report goes to the
  // fixture's own monitor, whichever monitor the view is showing.
  void detect(const std::string& address, std::optional<std::string_view> name = std::nullopt) {
    monitor.observe(*Url::parse(address), {.displayName = name});
    settle();
  }
  bool spinUntil(const std::function<bool()>& condition) {
    return runMainLoopUntil(
        [&] {
          // The clock is turned before each check, so work scheduled on it keeps pace with the
          // network traffic the main loop carries.
          clock.runPending();
          return condition();
        },
        30s);
  }

  // Members are built in this order and destroyed in reverse. The services therefore stand above
  // the objects that are handed them, and the view above the window, which goes first.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  ManualScheduler clock;
  TemporaryDirectory folder;
  TemporaryDirectory settings;
  UserDefaults defaults{settings / "defaults.json"};
  // Before the downloader reads it.
  const bool savesIntoFolder =
      (defaults.setString(M3U8DownloadManager::saveFolderKey, folder.path().string()), true);
  TestHttpServer server;
  SoupHttpClient http{SoupHttpClient::Options{.keepCookies = true}};
  RecordingRevealer revealer;
  M3U8DownloadManager downloads{{http, defaults, revealer, clock}};
  LocalM3UStore store{defaults, clock};
  ScriptedFileChooser chooser{clock};
  ModalGuard guard;
  NotificationCenter notifications;
  // The fixed time lies one and a half days into its year in UTC, so the year on a row's date is
  // the same in every time zone.
  SnifferNetworkMonitor monitor{clock, [] { return std::chrono::system_clock::time_point(1798891200s); }};
  std::vector<std::pair<std::string, std::optional<std::string>>> opened;
  SnifferDetectedStreamsView view{monitor,
                                  {downloads, store, chooser, &revealer, guard, notifications, clock},
                                  [this](const Url& url, const std::optional<std::string>& name) {
                                    opened.emplace_back(url.absoluteString(), name);
                                  }};
  Gtk::Window window;
};

TEST_F(SnifferDetectedStreamsViewTest, ReportsComeOnTopAndARedetectionMovesItsRowWithoutNewRows) {
  // Nothing has been reported yet, so the count is zero and the stack shows its empty page.
  EXPECT_EQ(view.countLabel().get_text(), "0");
  EXPECT_EQ(view.content().get_visible_child_name(), "empty");
  std::vector<std::string> texts;
  collectTexts(view, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"Detected M3U8 Streams", "0", "Save Folder", "Open Folder", "Sniffing",
                                             "Clear", "No HLS streams detected",
                                             "Play a video in the browser above to detect playlist requests."}));

  detect("https://cdn.example/one.m3u8", "<b>One</b> & more");
  detect("https://cdn.example/two.m3u8");
  EXPECT_EQ(view.countLabel().get_text(), "2");
  EXPECT_EQ(view.content().get_visible_child_name(), "list");
  // Names and addresses as plain text, the address in place of a missing name.
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"https://cdn.example/two.m3u8", "<b>One</b> & more"}));
  Row& named = rowOf("https://cdn.example/one.m3u8");
  EXPECT_EQ(named.subtitle(), "https://cdn.example/one.m3u8");
  // Read as markup, the title would have lost its tags; finding them in the layout's text shows it
  // was set as plain text.
  EXPECT_EQ(pango_layout_get_text(named.titleLayout()), std::string("<b>One</b> & more"));
  EXPECT_FALSE(named.detailsLabel().get_visible()) << "no details, no trailing dot";
  EXPECT_FALSE(named.badge().get_visible());
  EXPECT_NE(named.dateLabel().get_text().raw().find("2027"), std::string::npos);

  const std::vector<Row*> before = rows();
  // Reported again without a name, the stream keeps the name it had and moves to the top.
  detect("https://cdn.example/one.m3u8");
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"<b>One</b> & more", "https://cdn.example/two.m3u8"}));
  std::vector<Row*> after = rows();
  // Sorted as pointers, both vectors compare as sets: the same two widgets must remain, whichever
  // stream each now shows.
  std::sort(after.begin(), after.end());
  std::vector<Row*> sortedBefore = before;
  std::sort(sortedBefore.begin(), sortedBefore.end());
  EXPECT_EQ(after, sortedBefore) << "the rows on hand show the new order";

  // Collapsed, the header alone, its count still counting.
  click(view.collapseButton());
  EXPECT_FALSE(view.isExpanded());
  EXPECT_FALSE(view.content().get_visible());
  EXPECT_EQ(view.titleTooltip(), "Click to expand");
  detect("https://cdn.example/three.m3u8");
  EXPECT_EQ(view.countLabel().get_text(), "3");
  click(view.titleButton());
  EXPECT_TRUE(view.isExpanded());
  EXPECT_EQ(view.titleTooltip(), "Click to collapse");

  // The switch is the tab's; "Clear" empties the list and nothing else.
  view.sniffingSwitch().set_active(false);
  // The switch writes through to the monitor itself, and clearing the list below must not turn it
  // on again.
  EXPECT_FALSE(*monitor.isSniffing);
  click(view.clearButton());
  settle();
  EXPECT_EQ(view.countLabel().get_text(), "0");
  EXPECT_EQ(view.content().get_visible_child_name(), "empty");
  EXPECT_FALSE(view.sniffingSwitch().get_active());
}

// The list view makes a row for each of its first couple of hundred
// entries as they come: streams that come by the hundred join a short list
// a few rows a frame, the newest first, until all are listed.
TEST_F(SnifferDetectedStreamsViewTest, StreamsComingByTheHundredJoinAShortListAFewRowsAFrame) {
  // Unlike rows(), this counts row widgets that are not mapped or show no stream, since it
  // measures how many the list view has created.
  const auto madeRows = [this] {
    std::size_t made = 0;
    // The function is named through std::function so that it can call itself.
    std::function<void(Gtk::Widget&)> count = [&](Gtk::Widget& widget) {
      if (dynamic_cast<Row*>(&widget)) ++made;
      for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) count(*child);
    };
    count(view);
    return made;
  };
  const std::size_t before = madeRows();
  {
    SnifferNetworkMonitor::ChangeBatch batch(monitor);
    for (int i = 0; i < 300; ++i) monitor.observe(*Url::parse("https://cdn.example/" + std::to_string(i) + ".m3u8"));
  }
  // No settle comes between the batch and these checks: the label already counts all 300 while the
  // list may have made at most one frame's share of new rows.
  EXPECT_EQ(view.countLabel().get_text(), "300");
  EXPECT_LE(madeRows(), before + SnifferDetectedStreamsView::rowsPerFrame);
  ASSERT_FALSE(rows().empty());
  EXPECT_EQ(rows().front()->stream()->url.absoluteString(), "https://cdn.example/299.m3u8");
  auto* list = dynamic_cast<Gtk::ListView*>(view.listScroller().get_child());
  ASSERT_NE(list, nullptr);
  // The remaining entries join over later turns, so the model's length is awaited. The newest,
  // number 299, must still stand first afterwards.
  EXPECT_TRUE(spinUntil([&] { return g_list_model_get_n_items(G_LIST_MODEL(list->get_model()->gobj())) == 300; }));
  EXPECT_EQ(rows().front()->stream()->url.absoluteString(), "https://cdn.example/299.m3u8");
}

TEST_F(SnifferDetectedStreamsViewTest, TheListScrollsToItsTopOnlyWhenAnotherEntryStandsFirst) {
  for (int i = 0; i < 60; ++i) monitor.observe(*Url::parse("https://cdn.example/" + std::to_string(i) + ".m3u8"));
  settle();
  auto adjustment = view.listScroller().get_vadjustment();
  // An adjustment clamps its value to the upper bound less the page size. Without this much room,
  // setting 200 would yield less and the checks below would mean nothing.
  ASSERT_GT(adjustment->get_upper() - adjustment->get_page_size(), 200);
  adjustment->set_value(200);
  // Number 59 was reported last and already stands first, so the scroll position holds. Number 3,
  // reported next, moves up from below and takes the list to its top.
  detect("https://cdn.example/59.m3u8");
  EXPECT_EQ(adjustment->get_value(), 200) << "the first entry stayed first";
  detect("https://cdn.example/3.m3u8");
  EXPECT_EQ(adjustment->get_value(), 0);
}

TEST_F(SnifferDetectedStreamsViewTest, SaveAddsOneLinkThenSavedAndTheBadgeOpenTheSavedLinks) {
  int posts = 0;
  // The observer is held for the whole test and, declared after the counter it captures, is
  // destroyed before it.
  const auto observer =
      notifications.addObserver(NotificationName::openLocalM3UTab, [&](const Notification&) { ++posts; });
  detect("https://cdn.example/live.m3u8", "Evening News");
  // An address that differs in its query alone is a stream of its own, and saving the first must
  // leave it unsaved.
  detect("https://cdn.example/live.m3u8?other");
  Row& row = rowOf("https://cdn.example/live.m3u8");
  EXPECT_EQ(row.saveButton().get_label(), "Save");
  EXPECT_EQ(row.saveTooltip(), "Save to Local M3U");

  // The first click stores the link and posts nothing.
  click(row.saveButton());
  settle();
  ASSERT_EQ(store.entries->size(), 1u);
  EXPECT_EQ(store.entries->front().name, "Evening News");
  Row& saved = rowOf("https://cdn.example/live.m3u8");
  EXPECT_EQ(saved.saveButton().get_label(), "Saved");
  EXPECT_EQ(saved.saveTooltip(), "Saved to Local M3U (Click to open in Player)");
  EXPECT_TRUE(saved.badge().get_visible());
  EXPECT_EQ(rowOf("https://cdn.example/live.m3u8?other").saveButton().get_label(), "Save");
  EXPECT_EQ(posts, 0);

  // Once the link is saved, the button and the badge each post one request to open the saved
  // links, hence two posts and still a single entry.
  click(saved.saveButton());
  click(saved.badge());
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(store.entries->size(), 1u) << "nothing is saved again";
}

TEST_F(SnifferDetectedStreamsViewTest, OpenInPlayerHandsOverTheStreamAndCopyPutsItsAddress) {
  detect("https://cdn.example/a.m3u8", "Match");
  detect("https://cdn.example/b.m3u8");
  click(rowOf("https://cdn.example/a.m3u8").openInPlayerButton());
  // The second stream has no name. Its row shows the address as the title, yet the player receives
  // an empty name rather than that address.
  click(rowOf("https://cdn.example/b.m3u8").openInPlayerButton());
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], (std::pair<std::string, std::optional<std::string>>{"https://cdn.example/a.m3u8", "Match"}));
  EXPECT_EQ(opened[1].first, "https://cdn.example/b.m3u8");
  EXPECT_EQ(opened[1].second, std::nullopt);

  click(rowOf("https://cdn.example/b.m3u8").copyButton());
  // The value's type tells the provider which form to deliver, so it is set beforehand. Asking the
  // provider directly avoids an asynchronous clipboard read; it is available because this process
  // itself put the content there.
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_STRING);
  GdkContentProvider* content = gdk_clipboard_get_content(view.get_clipboard()->gobj());
  ASSERT_NE(content, nullptr);
  ASSERT_TRUE(gdk_content_provider_get_value(content, &value, nullptr));
  EXPECT_STREQ(g_value_get_string(&value), "https://cdn.example/b.m3u8");
  // Unsetting the value frees the string it holds, so the comparison comes first.
  g_value_unset(&value);
}

TEST_F(SnifferDetectedStreamsViewTest, ADownloadPassesItsStatesAndEndsSavedWithTheExactFile) {
  // The delay on the answers keeps the states apart long enough to be seen one by one.
  const std::string bytes = serveThreeSegmentStream(server, "/vod", 40ms);
  const Url address = server.url("/vod/index.m3u8");
  detect(address.absoluteString(), "Movie");
  EXPECT_FALSE(rowOf(address.absoluteString()).showsStatusLine());

  std::vector<std::string> statuses;
  std::vector<std::string> buttons;
  // The row is read inside the change signal, so it must already show the new state when this
  // handler runs.
  const ScopedConnection record = downloads.jobs.signalChanged().connect([&](const auto&, const auto&) {
    Row& row = rowOf(address.absoluteString());
    EXPECT_TRUE(row.showsStatusLine());
    // A text is recorded only when it differs from the last one, so repeated reports within a
    // state do not lengthen the list.
    if (statuses.empty() || statuses.back() != row.statusText()) statuses.push_back(row.statusText());
    if (buttons.empty() || buttons.back() != row.downloadButton().get_label().raw())
      buttons.push_back(row.downloadButton().get_label());
  });
  Row& row = rowOf(address.absoluteString());
  EXPECT_EQ(row.downloadButton().get_label(), "Download");
  click(row.downloadButton());
  ASSERT_TRUE(spinUntil([&] {
    // The job may not be listed yet on the first checks, which is why a missing entry counts as
    // still waiting.
    const auto job = downloads.jobs->find(address.absoluteString());
    return job != downloads.jobs->end() && !job->second.isActive;
  }));
  settle();

  // Progress goes by finished segments and is cut down, not rounded: two of three is 66.7 and
  // shows as 66%.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Preparing\u2026", "Starting\u2026", "33%", "66%", "100%",
                                                "Saved \u00B7 Downloaded in 1 sec"}));
  EXPECT_EQ(buttons, (std::vector<std::string>{"Stop", "Open Folder"}));
  Row& done = rowOf(address.absoluteString());
  EXPECT_FALSE(done.progressBar().get_visible());
  EXPECT_TRUE(done.downloadButton().has_css_class("destructive-action"));
  const auto destination = downloads.jobs->at(address.absoluteString()).destination;
  ASSERT_TRUE(destination);
  EXPECT_EQ(destination->parent_path(), folder.path());
  EXPECT_EQ(readFile(*destination), bytes);

  // After a finished download the same button reveals the saved file instead of fetching the
  // stream again.
  click(done.downloadButton());
  EXPECT_EQ(revealer.revealed, (std::vector<std::filesystem::path>{*destination}));
  EXPECT_EQ(view.alert().shown(), nullptr);
}

TEST_F(SnifferDetectedStreamsViewTest, ARunningDownloadOutlivesClearAndStopsFromItsRowAgain) {
  server.serve("/slow/index.m3u8",
               Reply{200, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n",
                     "application/vnd.apple.mpegurl"});
  server.serve("/slow/a.ts", Reply{200, "first segment", "video/mp2t"});
  // The second segment is never answered, which holds the download halfway for as long as the test
  // needs.
  server.serve("/slow/b.ts", Reply{.status = 200, .body = "never", .contentType = "video/mp2t", .neverAnswer = true});
  const Url address = server.url("/slow/index.m3u8");
  detect(address.absoluteString());
  click(rowOf(address.absoluteString()).downloadButton());
  // A request for the second segment shows the download has moved past the first, so one of two
  // segments is done, the 50% expected below.
  ASSERT_TRUE(spinUntil([&] { return server.requestCount("/slow/b.ts") == 1; }));

  click(view.clearButton());
  settle();
  EXPECT_EQ(view.countLabel().get_text(), "0");
  // Clearing took the row but not the job. Jobs are found by address, so the same stream reported
  // again shows its running download at once.
  detect(address.absoluteString());
  Row& row = rowOf(address.absoluteString());
  EXPECT_EQ(row.statusText(), "50%");
  EXPECT_TRUE(row.progressBar().get_visible());
  EXPECT_EQ(row.downloadButton().get_label(), "Stop");

  click(row.downloadButton());
  // A stopped job stays in the map with its active flag down; at() relies on that entry.
  ASSERT_TRUE(spinUntil([&] { return !downloads.jobs->at(address.absoluteString()).isActive; }));
  settle();
  Row& stopped = rowOf(address.absoluteString());
  EXPECT_EQ(stopped.statusText(), "Stopped \u00B7 file saved");
  EXPECT_FALSE(stopped.progressBar().get_visible());
  EXPECT_EQ(stopped.downloadButton().get_label(), "Open Folder");
}

TEST_F(SnifferDetectedStreamsViewTest, AFailedDownloadShowsTheAlertUntilItsOK) {
  server.serve("/gone.m3u8", Reply{404, "Not Found", "text/plain"});
  const Url address = server.url("/gone.m3u8");
  detect(address.absoluteString());
  click(rowOf(address.absoluteString()).downloadButton());
  ASSERT_TRUE(spinUntil([&] { return view.alert().shown() != nullptr; }));
  Gtk::MessageDialog& dialog = *view.alert().shown();
  EXPECT_EQ(dialog.property_text().get_value(), "Download Error");
  EXPECT_EQ(dialog.property_secondary_text().get_value().raw(), downloads.errorMessage->value_or("none"));
  EXPECT_TRUE(guard.isRaised());
  settle();
  Row& row = rowOf(address.absoluteString());
  EXPECT_EQ(row.statusText(), "Download failed");
  // A failure gives back the label from before the download, whereas a stopped one offers its
  // folder.
  EXPECT_EQ(row.downloadButton().get_label(), "Download");

  // Answering the dialog clears the downloader's message and lowers the guard along with closing
  // the alert.
  dialog.response(GTK_RESPONSE_OK);
  settle();
  EXPECT_EQ(*downloads.errorMessage, std::nullopt);
  EXPECT_EQ(view.alert().shown(), nullptr);
  EXPECT_FALSE(guard.isRaised());
}

TEST_F(SnifferDetectedStreamsViewTest, ATabChangeShowsTheOtherTabsStreamsAndTheFolderButtonsUseTheSaveFolder) {
  detect("https://cdn.example/first-tab.m3u8");
  SnifferNetworkMonitor other{clock};
  // Reports made while sniffing is off are dropped, not kept for later: once it is on, the stream
  // reported again is listed and the other is not.
  other.isSniffing.set(false);
  other.observe(*Url::parse("https://cdn.example/second-a.m3u8"));
  other.observe(*Url::parse("https://cdn.example/second-b.m3u8"));
  view.setMonitor(other);
  settle();
  EXPECT_EQ(view.countLabel().get_text(), "0") << "a tab that is not sniffing lists nothing";
  other.isSniffing.set(true);
  other.observe(*Url::parse("https://cdn.example/second-a.m3u8"));
  settle();
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"https://cdn.example/second-a.m3u8"}));
  EXPECT_TRUE(view.sniffingSwitch().get_active());
  detect("https://cdn.example/first-tab-again.m3u8");
  EXPECT_EQ(view.countLabel().get_text(), "1") << "the first tab's reports stay in its own list";
  // The view outlives the second monitor, which ends with this test's body, so it is handed back
  // the fixture's monitor first. Its two streams include the one reported while the other tab was
  // shown.
  view.setMonitor(monitor);
  settle();
  EXPECT_EQ(view.countLabel().get_text(), "2");

  EXPECT_EQ(view.folderTooltip(), folder.path().string());
  click(view.openFolderButton());
  EXPECT_EQ(revealer.opened, (std::vector<std::filesystem::path>{folder.path()}));
  TemporaryDirectory chosen;
  // The answer is set before the click that asks for it. The chooser works on the manual clock, so
  // settling delivers the choice to the downloader and the tooltip.
  chooser.answer = Url::fromFilePath(chosen.path().string());
  click(view.saveFolderButton());
  settle();
  EXPECT_EQ(*downloads.saveFolder, chosen.path());
  EXPECT_EQ(view.folderTooltip(), chosen.path().string());
}

}  // namespace

// The saved badge is filled with the accent colour at 9 %, at 18 % while the
// pointer is over it.
TEST_F(SnifferDetectedStreamsViewTest, TheSavedBadgeDeepensItsFillWhileThePointerIsOverIt) {
  // The badge shows only on a saved stream, so the link is saved before its fill can be measured.
  detect("https://cdn.example/live.m3u8", "Evening News");
  click(rowOf("https://cdn.example/live.m3u8").saveButton());
  settle();
  Row& row = rowOf("https://cdn.example/live.m3u8");
  Gtk::Button& badge = row.badge();
  ASSERT_TRUE(badge.get_mapped());
  // The whole row is drawn, and a single value means that the badge's fill is its only translucent
  // colour apart from greys.
  EXPECT_EQ(translucentFills(row), (std::vector<double>{0.09}));

  hover(badge, true);
  settle();
  EXPECT_EQ(translucentFills(row), (std::vector<double>{0.18}));

  // The leave signal must bring back the lighter fill, showing that the deeper one does not stick.
  hover(badge, false);
  settle();
  EXPECT_EQ(translucentFills(row), (std::vector<double>{0.09}));
}
