// channel-filter: the window's own state and sidebar with 100,000 generated
// channels in the Network list, under a display (run it under Xvfb), with
// logos served by a loopback HTTP server.
//
// The list reaches the window as the model publishes it, and is shown by the
// sidebar's Network panel. Prints the time from a keystroke (in the search
// field, or straight into the window's search text), and from a change of
// country and category, to the list model updated, median and worst; the
// longest main-loop gap while typing and while the list scrolls fast and
// logos load; and the bytes the list holds per entry beyond the entries.

#include <gtkmm/window.h>

#include "ChannelListBench.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "recording/PlayerRecordingController.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedMediaPlayer.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "window/MainWindowState.h"
#include "window/sidebar/SidebarView.h"

namespace {

class NoFinder final : public SnifferWindowPort {
public:
  void show(OpenStream) override {}
};

class NoWindow final : public WindowPort {
public:
  void presentMainWindow() override {}
  WindowId keyWindow() const override { return nullptr; }
  bool isPointerOverPlayer(WindowId) const override { return false; }
  void hideCursorUntilMouseMoves() override {}
};

}  // namespace

int main() {
  using namespace ChannelListBench;
  auto application = gtkTestApplication();
  constexpr int logoCount = 2000;
  LogoServerThread server(logoCount);

  TemporaryDirectory directory;
  ScriptedMediaPlayer player;
  ScriptedHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  UserDefaults defaults{directory / "defaults.json"};
  LocalM3UStore store{defaults};
  ScriptedCaptureProvider captureProvider;
  ScriptedDestinationChooser destinationChooser;
  ScriptedPanel recordingPanel;
  PlayerRecordingController recorder{{captureProvider, destinationChooser, recordingPanel, Scheduler::main()}};
  NoFinder finder;
  NoWindow windowPort;
  NotificationCenter notifications;
  MainWindowState state{{model, recorder, finder, store, windowPort, notifications, Scheduler::main()}};

  Gtk::Window window;
  auto* sidebar = Gtk::make_managed<SidebarView>(state);
  window.set_child(*sidebar);
  window.set_default_size(245, 900);
  window.present();
  model.playlist.set(ImmutableList<PlaylistEntry>(generatedEntries(100000, server, logoCount)));
  runMainLoopUntil([&] { return state.filteredPlaylist().totalCount() == 100000; }, std::chrono::seconds(30));
  runFor(std::chrono::milliseconds(500));

  measure({sidebar->networkPanel().channelListPanel(), state.networkChannelFilter(),
           [&](const std::string& text) { state.channelSearch.set(text); },
           [&](const std::optional<std::string>& code, const std::optional<std::string>& category) {
             state.selectedCountryCode.set(code);
             state.selectedCategory.set(category);
           }},
          server);
  return 0;
}
