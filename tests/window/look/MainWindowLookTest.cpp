#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/ScopedDefaultLocale.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "window/IPTVChannelRow.h"
#include "window/MainWindow.h"

using namespace std::chrono_literals;

namespace {

struct NoFaces final : FaceSource {
  void findFaces(Completion completion) override { completion(std::nullopt); }
};

void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The widgets that draw text under `root`, on screen now: labels with text,
// and the text of fields.
std::vector<GtkWidget*> shownTextWidgets(GtkWidget* root) {
  std::vector<GtkWidget*> found;
  std::vector<GtkWidget*> pending{root};
  while (!pending.empty()) {
    GtkWidget* widget = pending.back();
    pending.pop_back();
    if (!gtk_widget_is_drawable(widget)) continue;
    const bool labelWithText = GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget)) != '\0';
    if (labelWithText || GTK_IS_TEXT(widget)) found.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      pending.push_back(child);
  }
  return found;
}

std::string describe(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return std::string("label '") + gtk_label_get_text(GTK_LABEL(widget)) + "'";
  return std::string("field text '") + gtk_editable_get_text(GTK_EDITABLE(widget)) + "'";
}

// The height of a label's text as laid out in its current font, whatever
// the least size its box is given.
int lineHeight(GtkWidget* label) {
  int height = 0;
  pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), nullptr, &height);
  return height;
}

// A small list of the two kinds of channel: with a country and a title, and
// with neither.
std::string channelList(const TestHttpServer& server) {
  std::string text = "#EXTM3U\n";
  for (int i = 0; i < 6; ++i) {
    text += i % 2 == 0 ? "#EXTINF:-1 tvg-country=\"DE\" group-title=\"News\",Channel " + std::to_string(i) + "\n"
                       : "#EXTINF:-1,Channel " + std::to_string(i) + "\n";
    text += server.url("/live/" + std::to_string(i) + ".m3u8").absoluteString() + "\n";
  }
  return text;
}

IPTVChannelRow* rowShowing(ChannelListView& view, const std::string& name) {
  for (const auto& [row, item] : view.boundRows())
    if (row->entry() && row->entry()->name == name) return row;
  return nullptr;
}

// The window with its sidebar open on a loaded channel list, one channel
// playing and one saved.
class MainWindowLookTest : public ::testing::Test {
protected:
  MainWindowLookTest() {
    window.set_application(application);
    window.set_default_size(900, 700);
    window.present();
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
    server.serve("/iptv.m3u", {.body = channelList(server), .contentType = "audio/x-mpegurl"});
    window.state().toggleSidebarFromButton();
    NetworkPanelView& network = window.sidebar().networkPanel();
    network.addressField().set_text(server.url("/iptv.m3u").absoluteString());
    network.addressField().activate();
    runMainLoopUntil([&] { return rowShowing(panel().list(), "Channel 1") != nullptr; });
    if (IPTVChannelRow* row = rowShowing(panel().list(), "Channel 0")) {
      click(row->playButton());
      click(row->saveButton());
    }
    click(network.movieNameToggle());
    runMainLoopUntil([&] {
      return window.sidebarRevealer().get_child_revealed() && network.movieNameRevealer().get_child_revealed();
    });
  }
  ~MainWindowLookTest() override { window.destroy(); }

  ChannelListPanel& panel() { return window.sidebar().networkPanel().channelListPanel(); }

  void showSection(PlayerSidebarSection section) {
    click(window.sidebar().sectionButton(section));
    runMainLoopUntil([&] { return !window.sidebar().panels().get_transition_running(); });
  }

  // GTK first: the window below needs it.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  ScopedDefaultLocale locale{"en_US"};
  TestHttpServer server;
  TemporaryDirectory directory;
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  SoupHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  NoFaces faces;
  MpvVideoArea videoArea{player};
  UserDefaults defaults{directory.path() / "defaults.json"};
  LocalM3UStore store{defaults};
  WindowSizePlanner::InitialSize initialSizeGiven = [] {
    WindowSizePlanner::InitialSize given;
    given.claim();
    return given;
  }();
  MainWindow window{{.model = model, .videoArea = videoArea, .faces = faces, .localM3UStore = store,
                     .initialSize = initialSizeGiven}};
};

}  // namespace

// Every text of the window, at the desktop's 100 % and at its 150 % text
// scaling, in both sections of the sidebar.
TEST_F(MainWindowLookTest, TextGrowsWithTheDesktopsTextScaling) {
  model.showToast("Saved", 60'000'000'000);
  struct Measured {
    std::string name;
    int height = 0;
  };
  const auto measureShownText = [&](std::map<GtkWidget*, Measured>& into) {
    for (GtkWidget* text : shownTextWidgets(GTK_WIDGET(window.gobj()))) {
      if (!GTK_IS_LABEL(text)) continue;
      into[text] = {describe(text), lineHeight(text)};
    }
  };
  const auto measureBothSections = [&](std::map<GtkWidget*, Measured>& into) {
    showSection(PlayerSidebarSection::network);
    measureShownText(into);
    showSection(PlayerSidebarSection::localM3U);
    runMainLoopUntil([&] { return !window.sidebar().localM3UPanel().rows().boundRows().empty(); });
    measureShownText(into);
  };
  ASSERT_TRUE(runMainLoopUntil([&] { return window.toastLabel().get_mapped(); }));
  std::map<GtkWidget*, Measured> unscaled;
  measureBothSections(unscaled);

  auto settings = Gtk::Settings::get_default();
  const int dpi = settings->property_gtk_xft_dpi().get_value();
  const int normalDpi = dpi > 0 ? dpi : 96 * 1024;
  settings->property_gtk_xft_dpi() = normalDpi * 3 / 2;
  GtkWidget* title = GTK_WIDGET(window.sidebar().localM3UPanel().headerTitle().gobj());
  EXPECT_TRUE(runMainLoopUntil([&] {
    return lineHeight(title) > unscaled[title].height;
  }, 3s));
  std::map<GtkWidget*, Measured> scaled;
  measureBothSections(scaled);
  settings->property_gtk_xft_dpi() = dpi;

  std::size_t compared = 0;
  for (const auto& [text, before] : unscaled) {
    const auto after = scaled.find(text);
    if (after == scaled.end() || after->second.name != before.name) continue;
    ++compared;
    // A line is a little taller than its font, and rounded to pixels.
    EXPECT_GE(after->second.height, before.height * 1.3) << before.name << ": " << before.height << " px at 100 %";
  }
  EXPECT_GE(compared, 20u) << "the sections' texts, the control bar's and the toast";
}
