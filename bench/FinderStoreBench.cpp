// The finder's saved-website store at size: imports of web-list files into a
// full store, and a visit recorded beside many favourites.
//   (part of finder-models)
// Prints, for imports of 25,000 and 50,000 records into a store of 10,000,
// the time from the call to the merged list (read, parse and merge; the
// background write of the result not counted) and the longest main-loop
// stall meanwhile; then the main-loop cost of one visit with 10,000
// favourites stored. Milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <glib.h>

#include "FinderModelsBench.h"
#include "MainLoopGapMeter.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

SnifferSavedWebsite website(const std::string& address, int number, bool isFavorite) {
  return {Uuid::random(), "Site number " + std::to_string(number), address, 700000000.0 + number, isFavorite, 1 + number % 7};
}

// A store of `count` favourites, written straight into the settings.
void fillStore(UserDefaults& defaults, int count) {
  std::vector<SnifferSavedWebsite> list;
  for (int number = 0; number < count; ++number) {
    list.push_back(website("https://stored" + std::to_string(number) + ".example/page", number, true));
  }
  const std::string json = SavedWebsiteJson::encode(list, SavedWebsiteJson::Layout::compact);
  defaults.setData(SnifferSavedWebsiteStore::defaultsKey, UserDefaults::Bytes(json.begin(), json.end()));
}

// `count` records, one in ten the same website as a stored entry, a third
// of them favourites.
std::string importFile(int count) {
  std::vector<SnifferSavedWebsite> list;
  for (int number = 0; number < count; ++number) {
    const std::string address = number % 10 == 0 ? "https://www.stored" + std::to_string(number / 10) + ".example/page"
                                                  : "https://imported" + std::to_string(number) + ".example/a/b?c=1";
    list.push_back(website(address, number, number % 3 == 0));
  }
  return SavedWebsiteJson::encode(list, SavedWebsiteJson::Layout::prettySorted);
}

void benchImport(const std::string& folder, int records) {
  UserDefaults defaults(folder + "/import-" + std::to_string(records) + ".json");
  fillStore(defaults, 10000);
  const std::string file = folder + "/NUVWebList-" + std::to_string(records) + ".json";
  const std::string contents = importFile(records);
  if (!g_file_set_contents(file.c_str(), contents.data(), static_cast<gssize>(contents.size()), nullptr)) return;

  SerialQueue writes(Scheduler::main());
  SnifferSavedWebsiteStore store(defaults, writes);
  const GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  MainLoopGapMeter meter;
  meter.restart();
  const auto start = Clock::now();
  double elapsed = 0;
  store.importWebsites(file, [&] {
    elapsed = millisecondsSince(start);
    g_main_loop_quit(loop.get());
  });
  g_main_loop_run(loop.get());
  meter.stop();
  std::printf("import %6d records (%5.1f MB) into 10000: %7.1f ms, longest main-loop stall %6.1f ms, %zu entries\n",
              records, static_cast<double>(contents.size()) / 1e6, elapsed, meter.longestMilliseconds(),
              store.websites->size());
  store.finishPendingWrites();
}

void benchVisit(const std::string& folder) {
  UserDefaults defaults(folder + "/visit.json");
  fillStore(defaults, 10000);
  SerialQueue writes(Scheduler::main());
  SnifferSavedWebsiteStore store(defaults, writes);
  for (int number = 0; number < 100; ++number) store.recordVisit("https://history" + std::to_string(number) + ".example", {});
  store.finishPendingWrites();

  std::vector<double> times;
  for (int visit = 0; visit < 40; ++visit) {
    const std::string address = visit % 2 == 0 ? "https://new" + std::to_string(visit) + ".example/"
                                               : "https://www.stored" + std::to_string(visit * 97) + ".example/page";
    const auto start = Clock::now();
    store.recordVisit(address, std::string("A page"));
    times.push_back(millisecondsSince(start));
    // Let the write of this change finish, so that each visit meets an idle queue.
    store.finishPendingWrites();
  }
  std::sort(times.begin(), times.end());
  std::printf("one visit with 10000 favourites: median %.3f ms, longest %.3f ms\n", times[times.size() / 2],
              times.back());
  store.finishPendingWrites();
}

}  // namespace

int runFinderStoreBench() {
  const GCharPtr folder(g_dir_make_tmp("velmora-finder-store-XXXXXX", nullptr));
  if (!folder) return 1;
  benchImport(folder.get(), 25000);
  benchImport(folder.get(), 50000);
  benchVisit(folder.get());
  std::error_code error;
  std::filesystem::remove_all(folder.get(), error);
  return error ? 1 : 0;
}
