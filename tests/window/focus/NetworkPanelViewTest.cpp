/*
 * Drives the sidebar's network panel inside a complete main window and checks when an address in
 * its field is opened, how often, and what the panel shows meanwhile. The fixture publishes a
 * two-channel list on a local server and opens the sidebar before a test body starts. Tests then
 * change the field through GTK's editable interface or emit button signals, and read the results
 * from the window state, the model and the server's request count. The automatic open runs on a
 * timer, so a test must run the main loop for it to come, and must wait beyond the delay to show
 * that it does not.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/root.h>

#include <string>

#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/MainWindowRig.h"
#include "window/MainWindow.h"

using namespace std::chrono_literals;

namespace {

// Holds exactly two entries, the number `listShown` waits for, so the two change together. The
// stream addresses are written out rather than taken from the server.
const std::string channelList =
    "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1:9/one.m3u8\n"
    "#EXTINF:-1,Two\nhttp://127.0.0.1:9/two.m3u8\n";

// The real main window over the real model, HTTP client and mpv, with its
// sidebar shown, against a local server that counts what it is asked.
class NetworkPanelViewTest : public ::testing::Test, protected MainWindowRig {
 protected:
  // The order matters: the list is served before the window can ask for it, and the window has a
  // real width before the sidebar is toggled. googletest's fatal assertions cannot be used in a
  // constructor, so the results of these waits are dropped here and tests wait for what they need
  // themselves.
  NetworkPanelViewTest() {
    server.serve("/tv.m3u", {.body = channelList, .contentType = "audio/x-mpegurl"});
    window.set_application(application);
    window.set_default_size(900, 500);
    window.present();
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
    window.state().toggleSidebarFromButton();
    runMainLoopUntil([&] { return window.sidebarRevealer().get_child_revealed(); });
  }
  // Runs while the server, the window and the rig's model still exist. Members go afterwards in
  // reverse order of declaration, the window before the server.
  ~NetworkPanelViewTest() override { window.destroy(); }

  NetworkPanelView& panel() { return window.sidebar().networkPanel(); }
  Gtk::Entry& addressField() { return panel().addressField(); }
  std::string listAddress() const { return server.url("/tv.m3u").absoluteString(); }

  // Types `text` into the address field at its caret, one character a main
  // loop turn, as the keyboard does.
  void type(const std::string& text) {
    // Text goes in one byte at a time, so it must be ASCII: a longer UTF-8 character would be
    // split into invalid pieces.
    GtkEditable* editable = GTK_EDITABLE(addressField().gobj());
    for (const char character : text) {
      // Read again for each character, because the field may have rewritten its text since the
      // last one, as it does with a leading space. GTK moves `position` past what it inserts: from
      // 0, one letter leaves it at 1.
      int position = gtk_editable_get_position(editable);
      // The signal copies its text as a string: it must end.
      const char one[2] = {character, '\0'};
      gtk_editable_insert_text(editable, one, 1, &position);
      gtk_editable_set_position(editable, position);
      drainMainLoop();
    }
  }
  // Pastes `text` at the caret in one change.
  void paste(const std::string& text) {
    GtkEditable* editable = GTK_EDITABLE(addressField().gobj());
    int position = gtk_editable_get_position(editable);
    // The length is in bytes while `position` counts characters. `data()` ends with a null
    // character, so the text is terminated here too.
    gtk_editable_insert_text(editable, text.data(), static_cast<int>(text.size()), &position);
    gtk_editable_set_position(editable, position);
    drainMainLoop();
  }
  // What a click on `button` or Return in the address field makes GTK emit.
  static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
  // Emission is synchronous: the handlers have run when this returns, so a test can check their
  // effects without a main loop turn.
  void pressReturn() { g_signal_emit_by_name(addressField().gobj(), "activate"); }
  bool addressFieldHasFocus() {
    // The focus of a `Gtk::Entry` sits on the text widget inside it, so comparing the focus widget
    // directly would fail. Walking up the parents finds the entry; with no focus at all the loop
    // ends at once.
    for (auto* widget = window.get_focus(); widget; widget = widget->get_parent()) {
      if (widget == &addressField()) return true;
    }
    return false;
  }
  bool listShown() { return window.state().networkPlaylist->size() == 2; }
  // Longer than the automatic open's delay, for an open that must not come.
  void waitPastTheDelay() {
    // The condition is never met, so the loop runs for the whole time. With a delay of 450 ms that
    // makes 850 ms.
    runMainLoopUntil([] { return false; }, MainWindowState::automaticOpenDelay + 400ms);
  }

  TestHttpServer server;
  MainWindow window{{model, videoArea, faces, store}};
};

}  // namespace

TEST_F(NetworkPanelViewTest, AnAddressTypedCharacterByCharacterOpensOnce) {
  ASSERT_TRUE(runMainLoopUntil([&] { return addressFieldHasFocus(); })) << "the field takes the focus as it opens";
  // A space typed first goes at once, and the caret stays where typing goes on.
  type(" " + listAddress());
  EXPECT_EQ(std::string(addressField().get_text()), listAddress());
  paste("\r\n");
  EXPECT_EQ(std::string(addressField().get_text()), listAddress()) << "the pasted line break is taken out of the field";
  EXPECT_EQ(addressField().get_position(), static_cast<int>(listAddress().size()));
  // Checked straight after the last change, before the delay has had time to run out.
  EXPECT_TRUE(server.requests().empty()) << "nothing opens while typing goes on";

  // The first wait sees the open arrive; the second leaves time for a repeated one to show up in
  // the counts.
  ASSERT_TRUE(runMainLoopUntil([&] { return listShown(); }));
  waitPastTheDelay();
  EXPECT_EQ(server.requestCount("/tv.m3u"), 1);
  // Counts requests for other paths as well: a half-typed address ending in "/tv.m3" would not
  // appear in the count for "/tv.m3u".
  EXPECT_EQ(server.requests().size(), 1u) << "no text on the way there was opened";
  EXPECT_EQ(*model.title, "IPTV Playlist");
}

TEST_F(NetworkPanelViewTest, ReturnOpensAtOnceAndOnlyOnce) {
  auto& name = panel().movieNameField();
  click(panel().movieNameToggle());
  EXPECT_TRUE(panel().movieNameRevealer().get_reveal_child());
  name.set_text("My Channels");
  EXPECT_EQ(*window.state().movieName, "My Channels");

  // The paste arms the automatic open, so Return has something to cancel.
  paste(listAddress());
  pressReturn();
  // No main loop turn lies between Return and this check, so loading must have begun inside the
  // signal handler.
  EXPECT_TRUE(*model.isLoading) << "opened at once, not 450 ms later";
  EXPECT_EQ(panel().playButton().get_label(), "Loading");
  EXPECT_FALSE(panel().playButton().get_sensitive());

  ASSERT_TRUE(runMainLoopUntil([&] { return listShown(); }));
  EXPECT_EQ(*model.title, "My Channels");
  EXPECT_EQ(panel().playButton().get_label(), "Play");
  EXPECT_TRUE(panel().playButton().get_sensitive());
  waitPastTheDelay();
  EXPECT_EQ(server.requestCount("/tv.m3u"), 1) << "the armed open was dropped";
}

TEST_F(NetworkPanelViewTest, TheClearButtonStopsPlaybackAndEmptiesTheList) {
  paste(listAddress());
  pressReturn();
  ASSERT_TRUE(runMainLoopUntil([&] { return listShown(); }));
  model.play(*Url::fromFilePath(makeVideoClip(directory.path(), 3, 64, 48).string()), std::nullopt, LiveStream::no);
  ASSERT_TRUE(runMainLoopUntil([&] { return *model.isPlaying && player.hasCurrentItem(); }));
  // Moves the focus off the field first; otherwise finding it there after the clear would prove
  // nothing.
  window.set_focus(panel().playButton());
  ASSERT_FALSE(addressFieldHasFocus());

  click(panel().clearButton());
  EXPECT_FALSE(*model.isPlaying);
  EXPECT_FALSE(player.hasCurrentItem());
  EXPECT_TRUE(model.playlist->empty());
  EXPECT_TRUE(window.state().networkPlaylist->empty());
  EXPECT_EQ(addressField().get_text(), "");
  EXPECT_TRUE(addressFieldHasFocus()) << "the empty field is ready for the next address";
  // Emptying the field is a text change too. The count staying at 1 shows that it leads to no
  // further request.
  waitPastTheDelay();
  EXPECT_EQ(server.requestCount("/tv.m3u"), 1);
}

TEST_F(NetworkPanelViewTest, ThePanelShowsTheStateInItsOwnWords) {
  EXPECT_EQ(addressField().get_placeholder_text(), "Supports YouTube, OK, .m3u8 and .m3u");
  EXPECT_EQ(panel().movieNameField().get_placeholder_text(), "Movie or Playlist Name (optional)");
  EXPECT_EQ(panel().playButton().get_label(), "Play");
  EXPECT_EQ(panel().playButton().get_tooltip_text(), "Open the stream manually");
  EXPECT_EQ(panel().clearButton().get_tooltip_text(), "Clear playlist and stop network playback");

  auto& toggle = panel().movieNameToggle();
  EXPECT_EQ(toggle.get_tooltip_text(), "Add an optional movie or playlist name");
  EXPECT_FALSE(panel().movieNameRevealer().get_visible()) << "a closed name field takes no room";
  click(toggle);
  EXPECT_EQ(toggle.get_tooltip_text(), "Hide movie or playlist name");
  EXPECT_TRUE(toggle.has_css_class("velmora-open"));
  EXPECT_TRUE(panel().movieNameRevealer().get_reveal_child());
  click(toggle);
  EXPECT_FALSE(toggle.has_css_class("velmora-open"));
  // The style class goes at once, but the revealer stays visible until its closing animation ends,
  // hence the wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return !panel().movieNameRevealer().get_visible(); }));

  // The model's error, as plain text, on as many lines as it takes inside
  // the column.
  auto& caption = panel().errorCaption();
  EXPECT_FALSE(caption.get_visible());
  // As markup the tags would vanish from the text, and as a mnemonic the underscore would; the
  // label must show both as they are.
  const std::string message =
      "Could not open playlist: <b>bad</b> _list, and a sentence long enough to take several lines.";
  model.errorMessage.set(message);
  EXPECT_TRUE(caption.get_visible());
  EXPECT_EQ(std::string(caption.get_label()), message);
  EXPECT_FALSE(caption.get_use_markup());
  EXPECT_FALSE(caption.get_use_underline());
  ASSERT_TRUE(runMainLoopUntil([&] { return caption.get_width() > 0; }));
  runMainLoopUntil([] { return false; }, 200ms);
  EXPECT_EQ(window.sidebarColumn().get_width(), MainWindow::sidebarWidth) << "the text does not widen the column";
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  // Given the caption's own width, `minimum` is the height its wrapped lines need there.
  caption.measure(Gtk::Orientation::VERTICAL, caption.get_width(), minimum, natural, minimumBaseline, naturalBaseline);
  EXPECT_GE(caption.get_height(), minimum) << "no line is cut off";
  // With -1 no width limits the text, so `natural` is its unwrapped height and a taller caption
  // must have wrapped.
  caption.measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  EXPECT_GT(caption.get_height(), natural) << "the text wraps";
  model.errorMessage.set(std::nullopt);
  EXPECT_FALSE(panel().errorCaption().get_visible());
}

TEST_F(NetworkPanelViewTest, TheSectionButtonsSwapThePanelAndMoveTheFocus) {
  auto& sidebar = window.sidebar();
  auto& network = sidebar.sectionButton(PlayerSidebarSection::network);
  auto& local = sidebar.sectionButton(PlayerSidebarSection::localM3U);
  EXPECT_TRUE(network.has_css_class("velmora-selected"));
  EXPECT_FALSE(local.has_css_class("velmora-selected"));
  EXPECT_EQ(sidebar.panels().get_visible_child(), &sidebar.networkPanel());
  ASSERT_TRUE(runMainLoopUntil([&] { return addressFieldHasFocus(); }));

  // A search left over from one section must not filter the other, so there has to be one to
  // clear.
  window.state().channelSearch.set("news");
  click(local);
  EXPECT_TRUE(local.has_css_class("velmora-selected"));
  EXPECT_FALSE(network.has_css_class("velmora-selected"));
  EXPECT_EQ(sidebar.panels().get_visible_child(), &sidebar.localM3UPanel());
  EXPECT_EQ(*window.state().channelSearch, "");
  EXPECT_FALSE(addressFieldHasFocus()) << "the saved links take the focus away at once";
  EXPECT_FALSE(*window.state().isStreamAddressFocused);

  click(network);
  EXPECT_EQ(sidebar.panels().get_visible_child(), &sidebar.networkPanel());
  // Unlike the loss of focus above, which is checked without a wait, this one arrives through the
  // main loop.
  ASSERT_TRUE(runMainLoopUntil([&] { return addressFieldHasFocus(); })) << "Network focuses the field later";

  // The user's own focus elsewhere is reported to the state.
  window.set_focus(panel().playButton());
  EXPECT_FALSE(*window.state().isStreamAddressFocused);
  addressField().grab_focus();
  EXPECT_TRUE(*window.state().isStreamAddressFocused);
}
