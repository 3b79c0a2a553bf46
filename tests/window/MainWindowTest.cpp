/*
 * Runs the real main window on a display, with the real model, mpv and WebKit behind it. The
 * fixture presents the window and waits until the player surface has a size; tests then act
 * through the state, the model or emitted GTK signals. Layout, animations, file checks and
 * playback finish on the main loop, so most tests spin it until a condition holds or time runs
 * out, and only then read widgets. Checks made with no such wait require the change to happen
 * within the call. The last test makes windows of its own, since it must watch one before its
 * first frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <graphene.h>
#include <gtk/gtk.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>

#include "V3E8Vadazoz/ui/SnifferDetectedStreamsPane.h"
#include "V3E8Vadazoz/ui/SnifferView.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/ScopedConnection.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "playback/PlayerTimeText.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/KeyControllers.h"
#include "support/gtk/MainWindowRig.h"
#include "surface/YouTubePlayerView.h"
#include "toolkit/NativeFileChooser.h"
#include "window/MainWindow.h"
#include "window/PlayerKeyboardMonitor.h"
#include "window/controlbar/PictureFramePacer.h"

using namespace std::chrono_literals;

namespace {

// Whether `widget` is `ancestor` or lies inside it.
bool isInside(Gtk::Widget* widget, Gtk::Widget& ancestor) {
  // Walks up through the parents, starting with the widget itself. A null widget, such as the
  // focus of a window that has none, gives false.
  for (; widget; widget = widget->get_parent()) {
    if (widget == &ancestor) return true;
  }
  return false;
}

// What GTK hands a drop target for G_TYPE_FILE when `uriList` is dropped:
// the same deserializer a real drop goes through.
GValue droppedFiles(const std::string& uriList) {
  // The returned value belongs to the caller, who has to unset it once the drop has been emitted.
  GBytesPtr bytes(g_bytes_new(uriList.data(), uriList.size()));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  // Lives on this function's stack while the callback writes to it, so the function must not
  // return before the callback has run.
  struct Answer {
    bool done = false;
    GValue value = G_VALUE_INIT;
  } answer;
  gdk_content_deserialize_async(
      stream.get(), "text/uri-list", G_TYPE_FILE, G_PRIORITY_DEFAULT, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        GErrorOwner error;
        // On failure the value stays uninitialised, which the caller notices through
        // G_VALUE_HOLDS; the error itself is only released.
        gdk_content_deserialize_finish(result, &answer->value, error.out());
        answer->done = true;
      },
      &answer);
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions work only in functions that
  // return void.
  EXPECT_TRUE(runMainLoopUntil([&] { return answer.done; }));
  return answer.value;
}

// Every node of `type` in the drawing under `node`.
void collectNodes(GskRenderNode* node, GskRenderNodeType type, std::vector<GskRenderNode*>& found) {
  // A snapshot into which nothing was drawn yields no node at all, so null is an ordinary input.
  if (!node) return;
  const GskRenderNodeType nodeType = gsk_render_node_get_node_type(node);
  // Recorded before going deeper, so a match nested in another match is found too. The pointers
  // are borrowed and last only as long as the caller holds the root node.
  if (nodeType == type) found.push_back(node);
  // Goes down only through the wrapper kinds listed. What lies inside another kind is not found,
  // so a test for the absence of a node covers no more than these.
  switch (nodeType) {
    case GSK_CONTAINER_NODE:
      for (guint index = 0; index < gsk_container_node_get_n_children(node); ++index)
        collectNodes(gsk_container_node_get_child(node, index), type, found);
      break;
    case GSK_TRANSFORM_NODE: collectNodes(gsk_transform_node_get_child(node), type, found); break;
    case GSK_CLIP_NODE: collectNodes(gsk_clip_node_get_child(node), type, found); break;
    case GSK_ROUNDED_CLIP_NODE: collectNodes(gsk_rounded_clip_node_get_child(node), type, found); break;
    case GSK_OPACITY_NODE: collectNodes(gsk_opacity_node_get_child(node), type, found); break;
    case GSK_DEBUG_NODE: collectNodes(gsk_debug_node_get_child(node), type, found); break;
    default: break;
  }
}

// The rig is a base class and the window a member, so the model, video area and store exist before
// the window and outlive it.
class MainWindowTest : public ::testing::Test, protected MainWindowRig {
protected:
  MainWindowTest() {
    window.set_application(application);
    window.set_default_size(900, 500);
    window.present();
    // Waits for the first layout, since sizes read before it are zero. The result is not checked;
    // a window that never gets a size fails in the tests themselves.
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
  }
  // Taken down explicitly in the body, while every part the window refers to is still alive.
  ~MainWindowTest() override { window.destroy(); }

  // Opens the finder's panel and waits for its first tab.
  SnifferView* openFinder() {
    // Goes through the window's state, as the finder button does, so the path from there to the
    // panel is covered as well.
    window.state().openSnifferWindow();
    auto& finder = window.snifferWindowController();
    auto* view = finder.content() ? dynamic_cast<SnifferView*>(&finder.content()->widget()) : nullptr;
    // The view is returned even if the thirty seconds ran out, and null if there is no content.
    // Callers therefore check both the pointer and isReady().
    if (view) runMainLoopUntil([&] { return view->isReady(); }, std::chrono::seconds(30));
    return view;
  }

  // Takes its services by reference to the rig's members, with the store on a settings file in the
  // test's own directory.
  MainWindow window{{model, videoArea, faces, store}};
};

}  // namespace

TEST_F(MainWindowTest, TheToastIsCentredOverTheWholeContentAndTakesNoClicks) {
  window.state().toggleSidebarFromButton();
  // The tags would vanish if the label read markup, and the underscore if it read mnemonics, so
  // the text shows both kinds of misreading.
  model.showToast("Volume <b>80%</b> _now", 30'000'000'000ULL);
  // The sidebar's slide, the toast's reveal and its fade end at different moments. Bounds measured
  // before all of them are done would be those of a passing state.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return window.sidebarRevealer().get_child_revealed() && window.toastRevealer().get_child_revealed() &&
           window.sidebarColumn().get_width() == MainWindow::sidebarWidth &&
           window.toastLabel().has_css_class("velmora-toast-shown");
  }));

  auto& content = window.content();
  EXPECT_EQ(window.sidebarColumn().get_width(), MainWindow::sidebarWidth);
  graphene_rect_t column;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(window.playerColumn().gobj()), content.gobj(), &column));
  // One pixel of slack allows for rounding in the computed bounds.
  EXPECT_GT(column.origin.x, MainWindow::sidebarWidth - 1) << "the player column lies beside the sidebar";

  graphene_rect_t toast;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(window.toastLabel().gobj()), content.gobj(), &toast));
  // In a content 900 px wide the centre must lie at 450. Centred over the player column alone it
  // would be off to the right by about half the sidebar's width.
  const double centre = toast.origin.x + toast.size.width / 2;
  EXPECT_NEAR(centre, content.get_width() / 2.0, 1.0) << "centred over both columns, not the player column";
  EXPECT_NEAR(toast.origin.y, MainWindow::toastTopMargin, 1.0);
  EXPECT_GE(toast.size.height, 30);
  EXPECT_EQ(window.toastLabel().get_text(), "Volume <b>80%</b> _now") << "shown as plain text";
  EXPECT_EQ(window.toastLabel().get_label(), "Volume <b>80%</b> _now");
  EXPECT_TRUE(window.toastLabel().has_css_class("velmora-toast-shown")) << "faded in";

  // The default pick passes over widgets that cannot be targeted, just as a real click does, so it
  // returns what would receive the press.
  Gtk::Widget* picked = content.pick(centre, toast.origin.y + toast.size.height / 2, Gtk::PickFlags::DEFAULT);
  ASSERT_NE(picked, nullptr);
  EXPECT_FALSE(isInside(picked, window.toastRevealer())) << "a click on the toast reaches what lies beneath";

  // An empty text with no duration takes down the toast that is up, which would otherwise stay for
  // its long time.
  model.showToast("", 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return !window.toastRevealer().get_child_revealed(); }));
  EXPECT_FALSE(window.toastLabel().has_css_class("velmora-toast-shown"));
}

TEST_F(MainWindowTest, TheSidebarColumnFollowsTheStateAtItsPace) {
  EXPECT_FALSE(window.sidebarRevealer().get_reveal_child());
  window.state().toggleSidebarFromButton();
  EXPECT_TRUE(window.sidebarRevealer().get_reveal_child());
  // The duration is read right after each change: the revealer must have the new pace before it
  // starts to move, 180 ms for the button and 160 ms when a display mode closes the sidebar.
  EXPECT_EQ(window.sidebarRevealer().get_transition_duration(), 180u);
  window.state().selectDisplayMode(PortraitDisplayMode::fill);
  EXPECT_FALSE(window.sidebarRevealer().get_reveal_child());
  EXPECT_EQ(window.sidebarRevealer().get_transition_duration(), 160u);

  window.state().toggleSidebarFromButton();
  // Only the state's flag is set, so no window manager has to grant full screen. showSidebar stays
  // true throughout, which is why the column returns when the flag is cleared.
  window.state().isFullScreen.set(true);
  EXPECT_FALSE(window.sidebarRevealer().get_reveal_child()) << "no sidebar column in full screen";
  EXPECT_FALSE(window.controlBar().get_visible()) << "no bar under the video in full screen";
  window.state().isFullScreen.set(false);
  EXPECT_TRUE(window.sidebarRevealer().get_reveal_child());
  EXPECT_TRUE(window.controlBar().get_visible());
}

// The bar sits under the video across the player column, and its sidebar
// switch drives the window's own sidebar.
TEST_F(MainWindowTest, TheControlBarSitsUnderTheVideoAndSwitchesTheSidebar) {
  // The bar's bounds mean something only once it has been given a height.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.controlBar().get_height() > 0; }));
  auto& bar = window.controlBar();
  EXPECT_EQ(bar.get_parent(), &window.playerColumn());
  // Makes the bar the second child of the column, directly after the first one, with nothing in
  // between.
  EXPECT_EQ(bar.get_prev_sibling(), window.playerColumn().get_first_child());
  graphene_rect_t bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(bar.gobj()), GTK_WIDGET(window.playerColumn().gobj()), &bounds));
  EXPECT_EQ(bounds.size.height, PlayerControlBar::height);
  EXPECT_EQ(bounds.size.width, window.playerColumn().get_width());
  // Top edge plus height must equal the column's height exactly, so a gap or an overhang of a
  // single pixel fails.
  EXPECT_EQ(bounds.origin.y + bounds.size.height, window.playerColumn().get_height()) << "at the column's foot";
  // Emitting the signal stands for a click without needing a pointer; the handler runs before the
  // call returns.
  g_signal_emit_by_name(bar.sidebarButton().gobj(), "clicked");
  EXPECT_TRUE(window.state().showSidebar.get());
}

TEST_F(MainWindowTest, ADropOfTwoFilesPlaysOnlyTheFirst) {
  // Neither file is created: the test is about which address the model takes, not about decoding.
  // The space in the name also takes the address through escaping and back.
  const auto first = directory.path() / "First Clip.mp4";
  const auto second = directory.path() / "Second.mp4";
  // A text/uri-list has one address per line, each ended by a carriage return and a line feed.
  GValue value = droppedFiles(Url::fromFilePath(first.string())->absoluteString() + "\r\n" +
                              Url::fromFilePath(second.string())->absoluteString() + "\r\n");
  // Fails here if the deserializer gave no file, before an unset value could reach the drop
  // handler.
  ASSERT_TRUE(G_VALUE_HOLDS(&value, G_TYPE_FILE));

  // Starts with the opposite of the expected answer, so a signal that no handler answers cannot
  // pass as accepted.
  gboolean accepted = FALSE;
  // A signal's return value is written through the last argument, after the value and the position
  // of the drop.
  g_signal_emit_by_name(window.fileDropTarget()->gobj(), "drop", &value, 20.0, 20.0, &accepted);
  g_value_unset(&value);
  EXPECT_TRUE(accepted);
  // The model looks at the file on a worker before it plays it.
  ASSERT_TRUE(runMainLoopUntil([&] { return model.currentURL.get().has_value(); }));
  EXPECT_EQ(model.currentURL.get(), Url::fromFilePath(first.string()));
  EXPECT_EQ(model.title.get(), "First Clip.mp4");
  EXPECT_FALSE(model.isLiveStream.get());
}

TEST_F(MainWindowTest, ADropThatHoldsNoFileIsRefusedAndShowsNothing) {
  GValue value = G_VALUE_INIT;
  // The text looks like the address of a file but the value is a string. The handler must go by
  // the type and not try to read the text.
  g_value_init(&value, G_TYPE_STRING);
  g_value_set_string(&value, "file:///tmp/clip.mp4");
  // Starts as TRUE, so the refusal has to come from the signal.
  gboolean accepted = TRUE;
  g_signal_emit_by_name(window.fileDropTarget()->gobj(), "drop", &value, 20.0, 20.0, &accepted);
  g_value_unset(&value);
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(model.currentURL.get());
  EXPECT_FALSE(model.toastMessage.get());
}

TEST_F(MainWindowTest, AFileHandedOverPlaysAndTheTitleFollowsTheModel) {
  const auto clip = directory.path() / "Handed Over.mp4";
  // Enters through the window as a GIO file, the form in which an application is handed files to
  // open.
  window.openHandedOverFile(Gio::File::create_for_path(clip.string()));
  ASSERT_TRUE(runMainLoopUntil([&] { return model.currentURL.get().has_value(); }));
  EXPECT_EQ(model.currentURL.get(), Url::fromFilePath(clip.string()));
  // Waited for separately, as the title may reach the window later than the address reaches the
  // model.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_title() == "Handed Over.mp4"; }));
}

TEST_F(MainWindowTest, StartUpInstallsThePlayerKeysOnceAndMakesNoFinderPanel) {
  // The panel must not exist before it is asked for; opening the finder is what makes it.
  EXPECT_EQ(window.snifferWindowController().panel(), nullptr);
  // Counted by name, because a monitor installed twice would act on each key press twice.
  EXPECT_EQ(controllersNamed(window, PlayerKeyboardMonitor::keyControllerName).size(), 1u);
}

// The globe opens the finder's panel with its tabs, the first one made once
// WebKit's module is loaded off the main loop.
TEST_F(MainWindowTest, OpeningTheFinderShowsItsTabsWithOneNewTab) {
  auto& finder = window.snifferWindowController();
  SnifferView* view = openFinder();
  // Checks the pointer and the readiness together, as openFinder() also returns a view that did
  // not get ready in time.
  ASSERT_TRUE(view && view->isReady());
  EXPECT_EQ(view->tabCount(), 1u);
  EXPECT_EQ(view->tabButton(0).caption(), "New Tab");
  finder.panel()->set_visible(false);
}

// A page opened in the finder that asks for a playlist lists it in the
// pane under the page, named after the page.
TEST_F(MainWindowTest, APlaylistAFinderPageAsksForIsListedInThePaneUnderIt) {
  TestHttpServer site;
  // The script fetches a relative address, so the request stays on the page's own origin and the
  // test needs only one server.
  site.serve("/page.html", {200, "<!DOCTYPE html><title>Stream Page</title><script>fetch('/live/index.m3u8')</script>",
                            "text/html"});
  site.serve("/live/index.m3u8", {200, "#EXTM3U\n", "application/vnd.apple.mpegurl"});
  auto& finder = window.snifferWindowController();
  SnifferView* view = openFinder();
  ASSERT_TRUE(view && view->isReady());
  // The view hands out its pane by a general type; the cast shows that the window put the pane
  // listing detected streams there.
  auto* pane = dynamic_cast<SnifferDetectedStreamsPane*>(&view->streamsPane());
  ASSERT_NE(pane, nullptr) << "the panel's pane lists the detected streams";

  view->selectedTab().manager().navigate(site.url("/page.html"));
  // A reference, not a copy, so the wait below sees entries that the monitor adds while the loop
  // runs.
  const auto& streams = view->selectedTab().networkMonitor().streams();
  ASSERT_TRUE(runMainLoopUntil([&] { return streams.size() == 1; }, 30s));
  EXPECT_EQ(streams[0].url.absoluteString(), site.url("/live/index.m3u8").absoluteString());
  EXPECT_EQ(streams[0].displayName, "Stream Page");
  // The pane catches up with the monitor on its own, so its label gets a wait of its own.
  EXPECT_TRUE(runMainLoopUntil([&] { return pane->view().countLabel().get_text() == "1"; }));
  finder.panel()->set_visible(false);
}

// The finder's open panel counts as one of the finder's modals, so the
// finder's panel stays up beneath it.
TEST_F(MainWindowTest, TheFindersOpenPanelRaisesTheFindersModalGuard) {
  auto& finder = window.snifferWindowController();
  // The finder is given its chooser as a service; the cast shows that it is the real panel and
  // gives access to the open dialog.
  auto* chooser = dynamic_cast<NativeFileChooser*>(&finder.services().fileChooser);
  ASSERT_NE(chooser, nullptr) << "the window's own open panel";
  int answers = 0;
  chooser->chooseFile({"Choose Folder", std::nullopt, {}}, [&](std::optional<Url>) { ++answers; });
  // Checked with no turn of the main loop in between: the guard must be up as soon as the panel
  // opens, or the finder's panel could already have gone.
  EXPECT_TRUE(finder.modalGuard().isRaised());
  // Answers as the Cancel button would. The caller must be told exactly once even though nothing
  // was chosen, and the guard must drop with that answer.
  g_signal_emit_by_name(chooser->currentPanel()->gobj(), "response", GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(finder.modalGuard().isRaised());
}

// An open menu of the window has the keyboard, as a panel of its own would:
// the arrows move through its items and Space chooses one, while the player
// keys rest until it closes.
TEST_F(MainWindowTest, AnOpenMenuTakesThePlayerKeysUntilItCloses) {
  // The saved link carries a category and a country, so the filters work on a list that is not
  // empty.
  store.add({Uuid::random(), "News", *Url::parse("https://tv.example/news.m3u8"), std::nullopt, "News", "DE"});
  window.state().toggleSidebarFromButton();
  g_signal_emit_by_name(window.sidebar().sectionButton(PlayerSidebarSection::localM3U).gobj(), "clicked");
  auto& panel = window.sidebar().localM3UPanel();
  // The filter buttons are mapped only once the sidebar shows the saved links, and a menu cannot
  // pop up from an unmapped button.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.countryMenu().get_mapped(); }));
  const auto keys = controllersNamed(window, PlayerKeyboardMonitor::keyControllerName);
  ASSERT_EQ(keys.size(), 1u);
  // Hardware codes of a PC keyboard under X.
  constexpr guint upKeycode = 111;
  constexpr guint downKeycode = 116;
  // Sends a key straight to the window's key controller and returns its answer: true means the
  // player took the key, false that it goes on to the focused widget. The release follows each
  // press so that no key seems to be held down.
  const auto press = [&](guint keyval, guint keycode) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(keys.front(), "key-pressed", keyval, keycode, GdkModifierType(0), &handled);
    g_signal_emit_by_name(keys.front(), "key-released", keyval, keycode, GdkModifierType(0));
    return handled != FALSE;
  };
  // A middle value, so that a step up or down would show; at either end of the range one of them
  // could go unseen.
  model.setVolume(0.5);

  struct Case {
    const char* name;
    Gtk::MenuButton& button;
  } cases[] = {
      {"country filter", panel.countryMenu()},
      {"category filter", panel.categoryMenu()},
      {"recording", window.controlBar().recordingButton().qualityMenuButton()},
      {"display mode", window.controlBar().portraitModeMenu()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.button.popup();
    Gtk::Widget& menu = *c.button.get_popover();
    // Being mapped is not enough: the keys rest because the focus lies inside the menu, and it may
    // arrive a little later.
    ASSERT_TRUE(runMainLoopUntil([&] { return menu.get_mapped() && isInside(window.get_focus(), menu); }));
    EXPECT_FALSE(press(GDK_KEY_Down, downKeycode)) << "goes on to the menu";
    EXPECT_DOUBLE_EQ(model.volume.get(), 0.5);
    EXPECT_FALSE(press(GDK_KEY_Up, upKeycode));
    EXPECT_DOUBLE_EQ(model.volume.get(), 0.5);
    c.button.popdown();
    ASSERT_TRUE(runMainLoopUntil([&] { return !menu.get_mapped(); }));
    // The same press now steps the volume from 0.5 to 0.45, which also proves that the presses
    // above reached a working controller.
    EXPECT_TRUE(press(GDK_KEY_Down, downKeycode)) << "the player's once the menu has closed";
    EXPECT_DOUBLE_EQ(model.volume.get(), 0.45);
    // Put back so that each menu starts from the same volume.
    model.setVolume(0.5);
  }
}

TEST_F(MainWindowTest, ACloseWithoutARecordingGoesThroughAtOnce) {
  int confirmed = 0;
  ScopedConnection counter = window.signalCloseConfirmed().connect([&] { ++confirmed; });
  window.close();
  // Checked right after close(), with no wait: with nothing to finish, the confirmation must come
  // within the call, and only once.
  EXPECT_EQ(confirmed, 1);
}

TEST_F(MainWindowTest, TheRecordingAlertsComeOneAtATimeAsPlainTextAndClearTheirValuesHoweverClosed) {
  auto& recorder = window.recorder();
  auto& alerts = window.recordingAlerts();
  const auto saved = directory.path() / "Velmora <b>Normal</b> Recording.mp4";
  // The saved file is set first, yet the error has to be shown first, so the order cannot simply
  // be that of arrival.
  recorder.lastSavedURL.set(saved);
  // Holds tags and an entity, which would be changed or dropped if the alert read its text as
  // markup.
  recorder.errorMessage.set("No video frames were captured. <i>&amp;</i>");
  ASSERT_TRUE(runMainLoopUntil([&] { return alerts.shownAlert() != nullptr; }));

  Gtk::MessageDialog* alert = alerts.shownAlert();
  EXPECT_EQ(alert->property_text().get_value(), "Recording Error") << "the error comes first";
  EXPECT_EQ(alert->property_secondary_text().get_value(), "No video frames were captured. <i>&amp;</i>");
  EXPECT_FALSE(alert->property_use_markup().get_value());
  EXPECT_FALSE(alert->property_secondary_use_markup().get_value());
  EXPECT_EQ(alert->get_transient_for(), &window);
  // Looked up by response and not by position, since the response decides what a press does.
  auto* ok = dynamic_cast<Gtk::Button*>(alert->get_widget_for_response(Gtk::ResponseType::OK));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->get_label(), "OK");
  // An error has no file to show, so the button for the folder must be missing here; the saved
  // alert below has it.
  EXPECT_EQ(alert->get_widget_for_response(RecordingAlerts::showInFolderResponse), nullptr);

  // Closed as a window: the message is cleared all the same, and the saved
  // alert takes its turn.
  alert->close();
  // Read directly after the close: the message is cleared within it, so the same error cannot be
  // shown a second time.
  EXPECT_FALSE(recorder.errorMessage.get());
  // Waits for a different dialog and not just for any, as the first may still be recorded as shown
  // for a moment.
  ASSERT_TRUE(runMainLoopUntil([&] { return alerts.shownAlert() && alerts.shownAlert() != alert; }));
  alert = alerts.shownAlert();
  EXPECT_EQ(alert->property_text().get_value(), "Recording Saved");
  EXPECT_EQ(std::string(alert->property_secondary_text().get_value()), saved.string()) << "a path, not an address";
  auto* show = dynamic_cast<Gtk::Button*>(alert->get_widget_for_response(RecordingAlerts::showInFolderResponse));
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->get_label(), "Show in Folder");
  // The button reads OK but carries the cancel response, so dismissing the alert is kept apart
  // from asking for the folder.
  auto* cancel = dynamic_cast<Gtk::Button*>(alert->get_widget_for_response(Gtk::ResponseType::CANCEL));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->get_label(), "OK");
  alert->response(Gtk::ResponseType::CANCEL);
  EXPECT_FALSE(recorder.lastSavedURL.get());
  // The condition is never true, so this simply runs the loop for 100 ms, long enough for an alert
  // that wrongly came back to show itself.
  runMainLoopUntil([] { return false; }, 100ms);
  EXPECT_EQ(alerts.shownAlert(), nullptr);

  // Cleared elsewhere while up: taken down.
  recorder.errorMessage.set("The player surface is not available.");
  ASSERT_TRUE(runMainLoopUntil([&] { return alerts.shownAlert() != nullptr; }));
  // Nobody answers this alert: emptying the value it was showing must be enough to close it, and
  // the check at the end makes sure no modal is left registered.
  recorder.errorMessage.set(std::nullopt);
  ASSERT_TRUE(runMainLoopUntil([&] { return alerts.shownAlert() == nullptr; }));
  EXPECT_FALSE(window.modals().shownModal());
}

TEST_F(MainWindowTest, AskingForTheSavedLinksOpensTheSidebarOnThemInThisWindow) {
  // Posted to the process-wide centre, unlike in the tests of the state alone, so this also checks
  // that the window listens there.
  NotificationCenter::defaultCenter().post(NotificationName::openLocalM3UTab);
  EXPECT_EQ(window.state().selectedSidebarSection.get(), PlayerSidebarSection::localM3U);
  EXPECT_TRUE(window.sidebarRevealer().get_reveal_child());
  EXPECT_EQ(window.sidebarRevealer().get_transition_duration(), 180u);
  ASSERT_TRUE(runMainLoopUntil([&] { return window.sidebarRevealer().get_child_revealed(); }));
  EXPECT_TRUE(window.is_visible());
}

// At the narrowest the window can be made, with the sidebar hidden and
// shown, a little wider, and with the wide times of a long video, the control
// bar fits the player column with room to seek.
TEST_F(MainWindowTest, AtItsNarrowestTheWindowKeepsTheSeekSliderUsable) {
  // askedContentWidth is what the test requests and contentWidth what must come out. Asking for
  // 200 yields the minimum, while 535 lies above it and is granted as asked.
  struct Case {
    const char* name;
    bool sidebar;
    int askedContentWidth;
    int contentWidth;
    double elapsed = 0;
    double duration = 0;
  };
  // Far below the minimum, the window comes out at its narrowest.
  for (const Case& shown : {Case{"sidebar hidden", false, 200, 520}, Case{"sidebar hidden, wider", false, 535, 535},
                            Case{"sidebar shown", true, 200, 780},
                            Case{"100:00 and \u2212999:59", false, 200, 520, 6000, 65999}}) {
    SCOPED_TRACE(shown.name);
    // The window is shared by all the cases, so the sidebar is toggled only if it differs from
    // what the case wants; a blind toggle would invert it.
    if (*window.state().showSidebar != shown.sidebar) window.state().toggleSidebarFromButton();
    // In the last case 6000 s elapsed reads 100:00, and the 65999 - 6000 = 59999 s left read
    // 999:59, which makes both time labels wide.
    model.duration.set(shown.duration);
    model.currentTime.set(shown.elapsed);
    // Revealed, and the window grown to hold what it now needs.
    runMainLoopUntil([&] {
      // The minimum depends on the sidebar and the labels, so it is measured afresh on each pass.
      // Resizing before the window has grown to it would start from an outdated size.
      int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
      window.content().measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
      return window.sidebarRevealer().get_child_revealed() == shown.sidebar && window.content().get_width() >= minimum;
    }, 3s);
    // GTK's window size counts the header bar and the frame too.
    const int frame = window.get_surface()->get_width() - window.content().get_width();
    // Without the frame added, the content would come out narrower than asked by exactly that
    // amount, and the 535 px case would miss its width.
    window.set_default_size(shown.askedContentWidth + frame, 500);
    auto& bar = window.controlBar();
    // The sidebar and its 1 px divider lie beside the player column.
    const int besideThePlayer = shown.sidebar ? MainWindow::sidebarWidth + 1 : 0;
    // The result is not checked, so that the expectations below can report the actual widths if
    // the layout never settles.
    runMainLoopUntil([&] {
      return window.sidebarRevealer().get_child_revealed() == shown.sidebar &&
             window.content().get_width() == shown.contentWidth &&
             window.playerColumn().get_width() == shown.contentWidth - besideThePlayer &&
             bar.get_width() + 2 * 8 == window.playerColumn().get_width();
    }, 3s);
    EXPECT_EQ(window.content().get_width(), shown.contentWidth);
    EXPECT_EQ(window.playerColumn().get_width(), shown.contentWidth - besideThePlayer);
    // The bar has a margin of 8 px on each side: in a column of 520 px it must be 504 px wide. A
    // bar that needs more would no longer add up.
    EXPECT_EQ(bar.get_width() + 2 * 8, window.playerColumn().get_width()) << "the bar fits the column";
    // The slider gives way first when room is short, so its width is checked at every size.
    EXPECT_GE(bar.seekSlider().get_width(), 100);
  }
}

// The YouTube page is taken to play once it opens; when its player cannot be
// loaded, the play button goes back to Play. The window then closes with the
// page still in it.
TEST_F(MainWindowTest, AYouTubePageThatCannotLoadItsPlayerLeavesThePlayButtonAtPlay) {
  // Serves no paths, so the request for the player script fails locally and the test does not
  // depend on the network.
  TestHttpServer server;
  // Set before the page is opened, which must already find the replaced address. The setting is
  // static and would reach later tests, hence the resets at the end.
  YouTubePlayerView::setIFrameAPIScriptAddressForTesting(server.url("/no_such_api").absoluteString());
  YouTubePlayerView::setPageOriginForTesting("http://127.0.0.1:" + std::to_string(server.port()));
  model.openRemote("https://www.youtube.com/watch?v=abcdefghijk", std::nullopt);
  // The page content is there as soon as openRemote() returns; the failure of the player comes
  // later, on the main loop.
  ASSERT_TRUE(model.youtubeContent.get().has_value());
  auto& playPause = window.controlBar().playPauseButton();
  // The button is expected to leave its playing look by itself, so the test only waits and presses
  // nothing.
  EXPECT_TRUE(runMainLoopUntil([&] { return playPause.get_tooltip_text() == "Play"; }, 10s));
  EXPECT_FALSE(*model.isPlaying);
  EXPECT_EQ(playPause.iconName(), "media-playback-start-symbolic");
  YouTubePlayerView::setIFrameAPIScriptAddressForTesting(std::nullopt);
  YouTubePlayerView::setPageOriginForTesting(std::nullopt);
}

// The screen stays awake while a video plays in the window, and only then:
// a pause, a stop and the end let it go, and sound alone never holds it.
TEST_F(MainWindowTest, TheScreenStaysAwakeWhileAVideoPlaysAndOnlyThen) {
  // Long enough to pause and resume, short enough for the test to let it play to its end.
  const auto video = makeVideoClip(directory.path(), 1.5, 160, 90);
  const auto sound = makeAudioClip(directory.path(), 1.5);
  const auto inhibited = [&] { return window.idleInhibitor().isInhibited(); };
  // Asks for progress beyond the flag, since isPlaying may be set before the first moment of the
  // file has been played.
  const auto playing = [&] { return *model.isPlaying && *model.currentTime > 0.1; };

  model.play(fileUrl(video), std::nullopt, LiveStream::no);
  ASSERT_TRUE(waitFor([&] { return playing() && inhibited(); }));
  model.togglePlayback();
  EXPECT_TRUE(waitFor([&] { return !*model.isPlaying && !inhibited(); })) << "a pause lets it go";
  // The resume must take the hold again, so a release that works only once would be caught here.
  model.togglePlayback();
  EXPECT_TRUE(waitFor([&] { return *model.isPlaying && inhibited(); }));
  model.stop();
  EXPECT_TRUE(waitFor([&] { return !*model.isPlaying && !inhibited(); })) << "so does a stop";

  model.play(fileUrl(video), std::nullopt, LiveStream::no);
  ASSERT_TRUE(waitFor([&] { return playing() && inhibited(); }));
  // A time past 1.0 in a clip of 1.5 s shows that playback got near its end; a start that failed
  // would also read as not playing.
  EXPECT_TRUE(waitFor([&] { return *model.currentTime > 1.0 && !*model.isPlaying && !inhibited(); }))
      << "and the end";

  model.play(fileUrl(sound), std::nullopt, LiveStream::no);
  ASSERT_TRUE(waitFor([&] {
    // Inside the condition, so it is checked on every pass while the sound plays and catches even
    // a brief hold.
    EXPECT_FALSE(inhibited()) << "sound alone";
    return *model.currentTime > 0.5;
  }));
}

// While a video plays the window is drawn once per frame of it: the times
// and the knob move with the picture, never in a drawing of their own between
// two of its frames. Paused, a change of time shows at once.
TEST_F(MainWindowTest, APlayingVideoDrawsTheWindowOncePerFrameOfIt) {
  // Ten seconds, so that the clip cannot end during the stretch of a little over two seconds that
  // is measured.
  const auto clip = makeVideoClip(directory.path(), 10, 160, 90);
  model.play(fileUrl(clip), std::nullopt, LiveStream::no);
  ASSERT_TRUE(waitFor([&] { return *model.isPlaying && *model.currentTime > 0.5; }));
  const std::uint64_t shown = videoArea.videoFramesRendered();
  // Lets a few more frames through first, so that drawings belonging to the start of playback are
  // not counted.
  ASSERT_TRUE(waitFor([&] { return videoArea.videoFramesRendered() > shown + 3; }));

  int paints = 0;
  int paintsWithoutAFrame = 0;
  std::uint64_t frames = videoArea.videoFramesRendered();
  // Connected to the frame clock, which signals each drawing of the window whatever caused it.
  ScopedConnection counting = window.get_surface()->get_frame_clock()->signal_paint().connect([&] {
    ++paints;
    // The count of video frames has not moved since the last drawing, so something other than the
    // picture asked for this one.
    if (videoArea.videoFramesRendered() == frames) ++paintsWithoutAFrame;
    frames = videoArea.videoFramesRendered();
  });
  // Long enough for the elapsed time to change and the knob to move a few times.
  const double from = *model.currentTime;
  ASSERT_TRUE(waitFor([&] { return *model.currentTime > from + 2; }));
  counting.disconnect();
  // Guards against an empty pass: a window that had stopped drawing would have no drawing without
  // a frame either.
  EXPECT_GE(paints, 25);
  // One is allowed, since a single drawing may fall just between two frames without there being a
  // second source of them.
  EXPECT_LE(paintsWithoutAFrame, 1) << "of " << paints << " drawings";
  auto& bar = window.controlBar();
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(*model.currentTime));
  // The knob moves only with drawn frames and may trail the model's time a little, hence the
  // tolerance.
  EXPECT_NEAR(bar.seekSlider().get_value(), *model.currentTime, 0.3);

  model.togglePlayback();
  // Paused once no frame has come for longer than the bar waits for one.
  std::uint64_t lastFrame = videoArea.videoFramesRendered();
  auto lastFrameAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] {
    // Each new frame starts the quiet period again, so the wait ends only when none has come for
    // the pacer's longest wait and 50 ms more. Before that the bar may still be holding a change
    // back for the next frame.
    if (videoArea.videoFramesRendered() != lastFrame) {
      lastFrame = videoArea.videoFramesRendered();
      lastFrameAt = std::chrono::steady_clock::now();
    }
    return !*model.isPlaying &&
           std::chrono::steady_clock::now() - lastFrameAt > PictureFramePacer::longestWait + 50ms;
  }));
  // Set with no turn of the loop before the checks: once paused, label and knob must follow within
  // the call.
  model.currentTime.set(7);
  EXPECT_EQ(bar.elapsedLabel().get_text(), "00:07");
  EXPECT_DOUBLE_EQ(bar.seekSlider().get_value(), 7);
}

// With no compositor the theme would draw the window's frame as inset
// shadows over the whole window on every frame of a video; its 1 px border
// is frame enough.
TEST_F(MainWindowTest, WithoutACompositorTheWindowsFrameIsItsBorderAlone) {
  // GTK gives this class to windows that draw their own frame without transparent shadows. Without
  // it the test would look at another style altogether.
  ASSERT_TRUE(window.has_css_class("solid-csd")) << "Xvfb has no compositor";
  ASSERT_TRUE(waitFor([&] { return window.get_mapped() && window.get_width() > 0; }));
  // Records the drawing as a tree of nodes, so the test can ask what is drawn without comparing
  // pixels.
  auto snapshot = Gtk::Snapshot::create();
  const int width = window.get_width();
  Gtk::WidgetPaintable::create(window)->snapshot(snapshot, width, window.get_height());
  // gtk_snapshot_to_node passes ownership to the caller. The nodes collected below are parts of
  // this tree and must not be used after it is released.
  const std::unique_ptr<GskRenderNode, GLibFree<gsk_render_node_unref>> node(gtk_snapshot_to_node(snapshot->gobj()));
  std::vector<GskRenderNode*> insetShadows;
  std::vector<GskRenderNode*> borders;
  collectNodes(node.get(), GSK_INSET_SHADOW_NODE, insetShadows);
  collectNodes(node.get(), GSK_BORDER_NODE, borders);
  // Tells the window's own frame from small controls: in a window 900 px wide only nodes wider
  // than 810 px count.
  const auto wide = [&](float nodeWidth) { return nodeWidth > width * 0.9F; };
  EXPECT_TRUE(std::any_of(borders.begin(), borders.end(), [&](GskRenderNode* border) {
    return wide(gsk_border_node_get_outline(border)->bounds.size.width);
  }));
  // Narrower inset shadows may remain, since the theme may use them on controls; just those as
  // wide as the window are ruled out.
  EXPECT_TRUE(std::none_of(insetShadows.begin(), insetShadows.end(), [&](GskRenderNode* shadow) {
    return wide(gsk_inset_shadow_node_get_outline(shadow)->bounds.size.width);
  }));
}

// The window's first frame holds the picture, the header bar and the
// control bar; the sidebar is built after it, or at once when it is asked
// for or shown first.
TEST(MainWindowStartTest, TheSidebarIsBuiltAfterTheFirstFrameOrWhenFirstNeeded) {
  // One set of parts serves all three windows in turn, so each is destroyed before the next takes
  // over the same video area.
  MainWindowRig parts;
  {
    MainWindow window{{parts.model, parts.videoArea, parts.faces, parts.store}};
    EXPECT_FALSE(window.isSidebarBuilt());
    int framesWithoutSidebar = 0;
    // Declared outside the handler that fills it, so that the connection lasts beyond the realize
    // signal.
    ScopedConnection counting;
    // The surface and its frame clock exist only once the window is realized, and this is the
    // earliest point at which the very first drawing can still be counted.
    window.signal_realize().connect([&] {
      counting = window.get_surface()->get_frame_clock()->signal_paint().connect([&] {
        if (!window.isSidebarBuilt()) ++framesWithoutSidebar;
      });
    });
    window.present();
    ASSERT_TRUE(runMainLoopUntil([&] { return window.isSidebarBuilt(); }));
    // At least one drawing took place without the sidebar, which proves that it did not simply
    // come before the first frame.
    EXPECT_GE(framesWithoutSidebar, 1);
    EXPECT_EQ(window.sidebarColumn().get_first_child(), &window.sidebar());
    window.destroy();
  }
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "asked for");
    // These windows are never presented, so no first frame can build the sidebar; it has to come
    // from being shown or from the call to sidebar().
    MainWindow window{{parts.model, parts.videoArea, parts.faces, parts.store}};
    if (shown) {
      window.state().toggleSidebarFromButton();
      // The toggle must have built it by the time it returns, since the revealer needs something
      // to reveal.
      EXPECT_TRUE(window.isSidebarBuilt());
    }
    EXPECT_EQ(window.sidebarColumn().get_first_child(), &window.sidebar());
    window.destroy();
  }
}
