// hls-get URL [NAME] --folder DIR [--stats]: downloads one HLS stream with
// the download manager on a GLib main loop, printing every state the job
// publishes as one line:
//   message<TAB>progress=P<TAB>active=B<TAB>destination=PATH<TAB>duration=S
// ("-" for an absent field). Exits 0 when the file was saved, 1 when the job
// failed (its sentence on standard error), 2 for bad arguments, 3 when
// stopped (Ctrl+C stops the job). --stats adds, on standard error:
//   seconds=S longest_main_loop_gap_ms=G peak_rss_kb=K
// A harness for tests and benchmarks, not a user feature.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <glib-unix.h>
#include <glib.h>

#include "MainLoopGapMeter.h"
#include "V3E8Vadazoz/download/M3U8DownloadManager.h"
#include "platform/FileRevealer.h"
#include "platform/GLibPtr.h"
#include "platform/SoupHttpClient.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

class NoFileRevealer final : public FileRevealer {
public:
  void revealFile(const std::filesystem::path&) override {}
  void openFolder(const std::filesystem::path&) override {}
};

std::string field(const std::optional<double>& value) { return value ? Text::formatNumber(*value) : "-"; }

void printState(const M3U8DownloadManager::JobState& state) {
  std::printf("%s\tprogress=%s\tactive=%s\tdestination=%s\tduration=%s\n", state.message.c_str(),
              field(state.progress).c_str(), state.isActive ? "true" : "false",
              state.destination ? state.destination->c_str() : "-", field(state.duration).c_str());
  std::fflush(stdout);
}

long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int usage() {
  std::fprintf(stderr, "usage: hls-get URL [NAME] --folder DIR [--stats]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> address, name, folder;
  bool stats = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--folder" && i + 1 < argc) {
      folder = argv[++i];
    } else if (argument == "--stats") {
      stats = true;
    } else if (!address) {
      address = argument;
    } else if (!name) {
      name = argument;
    } else {
      return usage();
    }
  }
  if (!address || !folder) return usage();
  const auto url = Url::parse(*address);
  if (!url) {
    std::fprintf(stderr, "hls-get: not an address: %s\n", address->c_str());
    return 2;
  }
  std::error_code error;
  const auto saveFolder = std::filesystem::absolute(*folder, error);

  // The manager reads its folder from settings; these live in a throw-away
  // folder so the user's own settings are never read or written.
  const GCharPtr settingsFolder(g_dir_make_tmp("hls-get-XXXXXX", nullptr));
  if (!settingsFolder) {
    std::fprintf(stderr, "hls-get: cannot make a temporary folder\n");
    return 1;
  }
  int status = 1;
  {
    UserDefaults defaults(std::filesystem::path(settingsFolder.get()) / "defaults.json");
    defaults.setString(M3U8DownloadManager::saveFolderKey, saveFolder.string());
    SoupHttpClient http(SoupHttpClient::Options{.keepCookies = true});
    NoFileRevealer revealer;
    M3U8DownloadManager manager({http, defaults, revealer, Scheduler::main()});
    const std::unique_ptr<GMainLoop, GLibFree<g_main_loop_unref>> loop(g_main_loop_new(nullptr, FALSE));

    const std::string key = url->absoluteString();
    std::optional<M3U8DownloadManager::JobState> last;
    const auto report = [&](const std::map<std::string, M3U8DownloadManager::JobState>& jobs) {
      const auto found = jobs.find(key);
      if (found == jobs.end() || (last && *last == found->second)) return;
      last = found->second;
      printState(*last);
      if (!last->isActive) g_main_loop_quit(loop.get());
    };
    ScopedConnection connection = manager.jobs.signalChanged().connect(
        [&](const auto&, const auto& jobs) { report(jobs); });

    using Clock = std::chrono::steady_clock;
    MainLoopGapMeter gap;
    struct Interrupt {
      M3U8DownloadManager* manager;
      const Url* url;
    } interrupt{&manager, &*url};
    const guint sigint = g_unix_signal_add(
        SIGINT,
        [](gpointer data) -> gboolean {
          auto* interrupt = static_cast<Interrupt*>(data);
          interrupt->manager->cancel(*interrupt->url);
          return G_SOURCE_CONTINUE;
        },
        &interrupt);

    const auto started = Clock::now();
    manager.start(*url, name);
    g_main_loop_run(loop.get());
    gap.stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    g_source_remove(sigint);

    if (last && last->message == "Saved") {
      status = 0;
    } else if (last && last->message == "Download failed") {
      std::fprintf(stderr, "hls-get: %s\n", manager.errorMessage->value_or("The download failed.").c_str());
      status = 1;
    } else {
      status = 3;
    }
    if (stats) {
      std::fprintf(stderr, "seconds=%s longest_main_loop_gap_ms=%s peak_rss_kb=%ld\n",
                   Text::formatNumber(seconds).c_str(),
                   Text::formatNumber(gap.longestMilliseconds()).c_str(),
                   peakResidentKilobytes());
    }
  }
  std::filesystem::remove_all(settingsFolder.get(), error);
  return status;
}
