// How long a settings read takes while another thread writes in a loop, as
// the main loop reads while a download or a store saves on a worker.
//   settings-read-latency [reads]
// Prints the median, 99th percentile and longest read, alone and behind the
// writer, in milliseconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <unistd.h>

#include "platform/GLibPtr.h"
#include "platform/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* label, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const auto at = [&](double share) { return times[static_cast<std::size_t>(share * (times.size() - 1))]; };
  std::printf("%-14s median %.4f ms  p99 %.4f ms  max %.4f ms\n", label, at(0.5), at(0.99), times.back());
}

std::vector<double> timeReads(UserDefaults& defaults, int reads) {
  std::vector<double> times;
  times.reserve(reads);
  for (int read = 0; read < reads; ++read) {
    const auto start = Clock::now();
    (void)defaults.string("Velmora.Volume");
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 5000;
  const GCharPtr folder(g_dir_make_tmp("velmora-settings-bench-XXXXXX", nullptr));
  if (!folder) return 1;
  const std::string file = std::string(folder.get()) + "/defaults.json";
  {
    UserDefaults defaults(file);
    defaults.setString("Velmora.Volume", "0.5");
    // A saved-links list of a realistic size makes each write take a while.
    defaults.setData("Velmora.LocalM3U", UserDefaults::Bytes(256 * 1024, 'x'));

    report("alone", timeReads(defaults, reads));

    std::atomic<bool> writing = true;
    std::thread writer([&] {
      for (int round = 0; writing; ++round) defaults.setString("Velmora.Counter", std::to_string(round));
    });
    report("behind writer", timeReads(defaults, reads));
    writing = false;
    writer.join();
  }
  std::remove(file.c_str());
  std::remove((std::string(folder.get()) + "/.defaults.json.lock").c_str());
  ::rmdir(folder.get());
  return 0;
}
