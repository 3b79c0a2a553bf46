// finder-pane: the finder's detected-streams pane with 5,000 streams, under
// a display (run it under Xvfb).
//
// Prints the time from a report reaching the tab's monitor to the
// after-paint of the frame that shows it, median and 95th percentile over
// 200 reports: half new streams, half re-detections of streams further down
// that move to the top; with the time the report itself takes on the main
// loop, and a frame with nothing changed, which the display paces. Reports
// are timed twice: made right after a frame (each waits a whole frame) and
// at moments spread over the frame, as a page's requests come.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "AfterPaint.h"
#include "V3E8Vadazoz/ui/SnifferDetectedStreamsView.h"
#include "platform/SoupHttpClient.h"
#include "support/MainLoop.h"
#include "support/RecordingFileRevealer.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

constexpr int streamCount = 5'000;
constexpr int reports = 200;

Url streamAddress(int i) {
  return *Url::parse("https://cdn" + std::to_string(i % 40) + ".example/live/" + std::to_string(i) + "/index.m3u8");
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  auto application = gtkTestApplication();
  TemporaryDirectory directory;
  UserDefaults defaults(directory / "defaults.json");
  defaults.setString(M3U8DownloadManager::saveFolderKey, directory.path().string());
  SoupHttpClient http;
  RecordingRevealer revealer;
  M3U8DownloadManager downloads({http, defaults, revealer});
  LocalM3UStore store(defaults);
  ScriptedFileChooser chooser;
  ModalGuard guard;
  NotificationCenter notifications;
  SnifferNetworkMonitor monitor;
  for (int i = 0; i < streamCount; ++i)
    monitor.observe(streamAddress(i), {.displayName = "Stream " + std::to_string(i)});

  SnifferDetectedStreamsView view(monitor, {downloads, store, chooser, &revealer, guard, notifications},
                                  [](const Url&, const std::optional<std::string>&) {});
  Gtk::Window window;
  window.set_default_size(1100, 420);
  window.set_child(view);
  window.present();
  runMainLoopUntil([&] { return window.get_mapped(); });
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));

  std::vector<double> idle;
  for (int frame = 0; frame < 50; ++frame) idle.push_back(untilPainted(window, [] {}));
  std::vector<double> handled;
  std::vector<double> painted;
  std::vector<double> paintedAnyTime;
  for (int i = 0; i < 2 * reports; ++i) {
    const int n = i / 2;
    const Url address = n % 2 ? streamAddress((n * 37) % streamCount) : streamAddress(streamCount + i);
    // Odd rounds: the report comes right after a frame, so it waits a whole
    // frame for the next. Even rounds: at some moment of the frame, as a
    // page's requests do; the delays step through one 60 Hz frame.
    const bool anyTime = i % 2 == 0;
    if (anyTime) runMainLoopUntil([] { return false; }, std::chrono::milliseconds((n * 7) % 17));
    const double time = untilPainted(window, [&] {
      const auto start = std::chrono::steady_clock::now();
      monitor.observe(address, {.displayName = "Again " + std::to_string(i)});
      handled.push_back(millisecondsSince(start));
    });
    (anyTime ? paintedAnyTime : painted).push_back(time);
  }
  report("pane: idle frame", idle);
  report("pane: report handled", handled);
  report("pane: report after a frame", painted);
  report("pane: report at any moment", paintedAnyTime);
  window.unset_child();
  drainMainLoop();
  return 0;
}
