/*
 * Walks the widget trees of the main window and the windows it opens, and fails on interactive
 * widgets a screen reader could not name. Names are read through GTK's test functions for
 * accessibles, which can compare a value but not return it. One test brings up the sidebar's
 * panels and the link editor step by step and searches again after each; the other compares
 * particular controls and channel rows with exact names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "platform/GLibPtr.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/MainWindowRig.h"
#include "window/MainWindow.h"
#include "window/channels/IPTVChannelRow.h"
#include "window/localm3u/LocalM3UChannelRow.h"

using namespace std::chrono_literals;

namespace {

void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The roles a screen reader announces as something to press, type into,
// drag or choose, so they cannot go without a name.
bool isControl(GtkAccessibleRole role) {
  switch (role) {
    case GTK_ACCESSIBLE_ROLE_BUTTON:
    case GTK_ACCESSIBLE_ROLE_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_SWITCH:
    case GTK_ACCESSIBLE_ROLE_SLIDER:
    case GTK_ACCESSIBLE_ROLE_TEXT_BOX:
    case GTK_ACCESSIBLE_ROLE_SEARCH_BOX:
    case GTK_ACCESSIBLE_ROLE_SPIN_BUTTON:
    case GTK_ACCESSIBLE_ROLE_COMBO_BOX:
    case GTK_ACCESSIBLE_ROLE_RADIO:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
    case GTK_ACCESSIBLE_ROLE_LINK:
    case GTK_ACCESSIBLE_ROLE_TAB:
      return true;
    // Containers, images, plain text and the like may go without a name.
    default:
      return false;
  }
}

// The name a screen reader reads for `widget`, as far as GTK's test context
// keeps it: its label property, or the text of the widgets it is labelled by.
std::string accessibleName(GtkWidget* widget) {
  auto* accessible = GTK_ACCESSIBLE(widget);
  if (gtk_test_accessible_has_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL)) {
    // The test context answers only whether a value equals a given one; an
    // empty label names nothing.
    GCharPtr differs(gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, ""));
    // The check returns null when the value matches and a newly allocated text when it does not,
    // so a non-null result here means the label is not empty. With an empty label the relation
    // below can still supply a name.
    if (differs) return "(labelled)";
  }
  // Only the presence of the relation is tested, not whether the labelling widget has text.
  if (gtk_test_accessible_has_relation(accessible, GTK_ACCESSIBLE_RELATION_LABELLED_BY)) return "(labelled by)";
  return "";
}

// False both for a different label and for none at all. The smart pointer frees the text that the
// check returns on a mismatch.
bool hasName(GtkWidget* widget, const std::string& name) {
  GCharPtr differs(
      gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str()));
  return !differs;
}

// Where `widget` sits, for a failure message: its type and style classes,
// and those of its nearest ancestors.
std::string describe(GtkWidget* widget) {
  std::string text;
  // Stops after the widget and three ancestors, or earlier at the toplevel, whose parent is null.
  for (int depth = 0; widget && depth < 4; ++depth, widget = gtk_widget_get_parent(widget)) {
    if (!text.empty()) text += " in ";
    text += G_OBJECT_TYPE_NAME(widget);
    // The array and its strings belong to the caller, hence the g_strfreev() after the loop.
    GStrv classes = gtk_widget_get_css_classes(widget);
    for (char** name = classes; name && *name; ++name) text += std::string(".") + *name;
    g_strfreev(classes);
  }
  return text;
}

// Every control in `root`'s tree, shown or hidden, that has no name.
void collectUnnamed(GtkWidget* root, std::vector<std::string>& unnamed) {
  if (isControl(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(root))) && accessibleName(root).empty())
    unnamed.push_back(describe(root));
  // Goes on below a control as well, since controls can hold others, such as the buttons inside a
  // spin button.
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    collectUnnamed(child, unnamed);
}

// An empty list gives an empty string, so comparing with "" passes exactly when nothing is
// unnamed, and a failure prints each widget on its own line.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "\n  " + line;
  return text;
}

// The addresses are built from the running server, so the list fits whatever address it listens
// on.
std::string channelList(const TestHttpServer& server) {
  return "#EXTM3U\n"
         "#EXTINF:-1 tvg-country=\"DE\" group-title=\"News\",Channel One\n" +
         server.url("/one.m3u8").absoluteString() +
         "\n"
         "#EXTINF:-1 tvg-country=\"FR\" group-title=\"Music\",Channel Two\n" +
         server.url("/two.m3u8").absoluteString() + "\n";
}

// The rig is a base class, so the model, video area, faces and store that the window is built from
// exist before it and outlive it.
class MainWindowAccessibilityTest : public ::testing::Test, protected MainWindowRig {
protected:
  MainWindowAccessibilityTest() {
    window.set_application(application);
    window.set_default_size(900, 700);
    window.present();
    // Waits for the first layout, so the tests start with a window that is really on screen.
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
  }
  // GTK keeps its own reference to a toplevel until it is destroyed. A window left behind would
  // still be listed, and the next test would search it too.
  ~MainWindowAccessibilityTest() override { window.destroy(); }

  // Over every window of the process: the main window, its sheets and panels.
  static std::vector<std::string> unnamedControls() {
    std::vector<std::string> unnamed;
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) collectUnnamed(GTK_WIDGET(shown->gobj()), unnamed);
    return unnamed;
  }

  TestHttpServer server;
  MainWindow window{{model, videoArea, faces, store}};
};

}  // namespace

TEST_F(MainWindowAccessibilityTest, EveryControlOfTheWindowHasAName) {
  // Comparing the joined text, and not a count, puts the description of each unnamed widget into
  // the failure message.
  EXPECT_EQ(joined(unnamedControls()), "") << "with the sidebar closed";

  server.serve("/iptv.m3u", {.body = channelList(server), .contentType = "audio/x-mpegurl"});
  window.state().toggleSidebarFromButton();
  NetworkPanelView& network = window.sidebar().networkPanel();
  network.addressField().set_text(server.url("/iptv.m3u").absoluteString());
  // Activating the entry does what pressing Enter in it does, and starts loading the list.
  network.addressField().activate();
  ChannelListPanel& channels = network.channelListPanel();
  // Rows exist only once the list view has bound them, so searching earlier would pass without
  // having seen a channel row.
  ASSERT_TRUE(runMainLoopUntil([&] { return channels.list().boundRows().size() == 2; }, 20s));
  EXPECT_EQ(joined(unnamedControls()), "") << "on the Network panel with a channel list";

  store.add({Uuid::random(), "Saved Link", server.url("/saved.m3u8"), std::nullopt, std::nullopt, std::nullopt});
  click(window.sidebar().sectionButton(PlayerSidebarSection::localM3U));
  LocalM3UPanelView& saved = window.sidebar().localM3UPanel();
  // Waits for the panel to be on screen and for the saved link to have a row, for the same reason
  // as with the channels.
  ASSERT_TRUE(runMainLoopUntil([&] { return saved.get_mapped() && !saved.rows().boundRows().empty(); }));
  EXPECT_EQ(joined(unnamedControls()), "") << "on the Local M3U panel with a saved link";

  // Counted before the click: the editor is a toplevel of its own, and one more window is the sign
  // that it is open. The search then covers it, because it goes through the list of toplevels.
  const auto windowsBefore = Gtk::Window::list_toplevels().size();
  click(saved.addButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return Gtk::Window::list_toplevels().size() > windowsBefore; }));
  EXPECT_EQ(joined(unnamedControls()), "") << "with the link editor open";
}

TEST_F(MainWindowAccessibilityTest, IconControlsAreNamedByTheirHelpTextAndRowsByTheirChannel) {
  PlayerControlBar& bar = window.controlBar();
  EXPECT_TRUE(hasName(GTK_WIDGET(bar.playPauseButton().gobj()), "Play"));
  EXPECT_TRUE(hasName(GTK_WIDGET(bar.seekSlider().gobj()), "Seek"));
  EXPECT_TRUE(hasName(GTK_WIDGET(bar.volumeSlider().gobj()), "Volume"));

  server.serve("/iptv.m3u", {.body = channelList(server), .contentType = "audio/x-mpegurl"});
  window.state().toggleSidebarFromButton();
  NetworkPanelView& network = window.sidebar().networkPanel();
  // Checked while the field is still empty: the placeholder's text must also be set as the
  // accessible name.
  EXPECT_TRUE(hasName(GTK_WIDGET(network.addressField().gobj()), NetworkPanelView::addressPlaceholder));
  network.addressField().set_text(server.url("/iptv.m3u").absoluteString());
  network.addressField().activate();
  ChannelListView& list = network.channelListPanel().list();
  ASSERT_TRUE(runMainLoopUntil([&] { return list.boundRows().size() == 2; }, 20s));
  for (const auto& [row, item] : list.boundRows()) {
    // A row without an entry ends the test here, before the next line dereferences it.
    ASSERT_NE(row->entry(), nullptr);
    // The name comes from the entry the row is bound to, so two rows with the same fixed name, or
    // one with another channel's, would fail.
    EXPECT_TRUE(hasName(GTK_WIDGET(row->gobj()), "Play " + row->entry()->name));
    EXPECT_TRUE(hasName(GTK_WIDGET(row->saveButton().gobj()), "Save to Local M3U"));
  }
}
