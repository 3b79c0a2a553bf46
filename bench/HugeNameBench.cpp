// huge-name: the main window showing one channel whose name and category are
// each N megabytes (1 and 10 unless given), under a display (run it under
// Xvfb): the list shown in the sidebar, the category menu opened, the
// channel played (its title) and saved (its toast). Prints, per size, the
// time from the list to its row on screen, the longest main-loop gap of
// each step, the window's width before and after, the least width its
// content asks for, and the peak memory.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchTime.h"
#include "MainLoopGapMeter.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/MainWindowRig.h"
#include "window/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

bool rowShown(ChannelListView& view) {
  for (const auto& [row, item] : view.boundRows())
    if (row->entry() && row->get_width() > 0) return true;
  return false;
}

void measure(std::size_t megabytes) {
  MainWindowRig rig;
  MainWindow window{{.model = rig.model, .videoArea = rig.videoArea, .faces = rig.faces, .localM3UStore = rig.store,
                     .initialSize = rig.initialSizeGiven}};
  window.set_default_size(900, 700);
  window.present();
  window.state().toggleSidebarFromButton();
  runMainLoopUntil([&] { return window.sidebar().get_width() > 0; });
  runFor(std::chrono::milliseconds(500));
  const int widthBefore = window.get_width();

  std::string name = "Huge ";
  while (name.size() < megabytes << 20) name += "Channel ";
  const PlaylistEntry entry{Uuid::random(), name, *Url::parse("http://127.0.0.1:9/huge.m3u8"), std::nullopt,
                            std::string(megabytes << 20, 'c'), "DE"};
  ChannelListPanel& panel = window.sidebar().networkPanel().channelListPanel();

  // The longest main-loop gap of each step: the list shown, the category
  // menu opened, the channel played, then saved.
  double gaps[4] = {};
  const Clock::time_point start = Clock::now();
  const auto step = [&](int index, const std::function<void()>& action, const std::function<bool()>& done) {
    MainLoopGapMeter meter;
    action();
    runMainLoopUntil(done, std::chrono::seconds(60));
    runFor(std::chrono::milliseconds(300));
    meter.stop();
    gaps[index] = meter.longestMilliseconds();
  };
  double shownMilliseconds = 0;
  step(0, [&] { rig.model.playlist.set(ImmutableList<PlaylistEntry>(std::vector<PlaylistEntry>{entry})); },
       [&] {
         shownMilliseconds = millisecondsSince(start);
         return rowShown(panel.list());
       });
  step(1, [&] { panel.categoryMenu().popup(); },
       [&] { return panel.categoryMenu().shownItemButton(2) != nullptr; });
  panel.categoryMenu().popdown();
  step(2, [&] { window.state().playEntry(entry); }, [] { return true; });
  step(3, [&] { window.state().saveToLocalM3U(entry); }, [] { return true; });
  const double totalMilliseconds = millisecondsSince(start);

  int minimumWidth = 0, naturalWidth = 0, minimumBaseline = 0, naturalBaseline = 0;
  window.content().measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, naturalWidth, minimumBaseline,
                           naturalBaseline);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("name=%zuMB row_shown_ms=%.0f total_ms=%.0f gap_ms: list=%.0f menu=%.0f play=%.0f save=%.0f "
              "width_before=%d width_after=%d content_minimum_width=%d peak_rss_mb=%ld\n",
              megabytes, shownMilliseconds, totalMilliseconds, gaps[0], gaps[1], gaps[2], gaps[3], widthBefore,
              window.get_width(), minimumWidth, usage.ru_maxrss / 1024);
  window.destroy();
}

}  // namespace

int main(int argc, char** argv) {
  auto application = gtkTestApplication();
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10};
  for (const std::size_t megabytes : sizes) measure(megabytes);
  return 0;
}
