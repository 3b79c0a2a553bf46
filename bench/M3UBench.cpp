// m3u-bench FILE: parse time (median of 5 runs after one warm-up) and memory
// of PlaylistParser on one channel list.
//
// stdout: one line "entries=N seconds=S peak_rss_mb=M".
// stderr: resident memory before and after one parse whose result is kept,
// and the bytes each entry costs beyond the input text.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/PlaylistParser.h"

namespace {

// Current resident set in bytes, from /proc/self/statm (ru_maxrss is only the peak).
long long residentBytes() {
  // Hand freed heap back first, so the figure counts live memory rather than
  // what the allocator happens to keep cached.
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long long sizePages = 0;
  long long residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * sysconf(_SC_PAGESIZE);
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::error_code error;
  const auto path = std::filesystem::absolute(argv[1], error);
  if (error) {
    std::fprintf(stderr, "m3u-bench: %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "m3u-bench: cannot open %s\n", path.c_str());
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto base = Url::fromFilePath(path.string());
  if (!base) {
    std::fprintf(stderr, "m3u-bench: no file address for %s\n", path.c_str());
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  std::size_t entries = 0;
  {
    const long long before = residentBytes();
    const auto kept = PlaylistParser::parse(text, *base);  // also the warm-up
    const long long after = residentBytes();
    entries = kept.size();
    std::fprintf(stderr, "rss_before_mb=%.1f rss_after_mb=%.1f input_bytes=%zu\n",
                 static_cast<double>(before) / (1024.0 * 1024.0),
                 static_cast<double>(after) / (1024.0 * 1024.0), text.size());
    if (entries > 0) {
      std::fprintf(stderr, "bytes_per_entry=%.0f (target < 600)\n",
                   static_cast<double>(after - before) / static_cast<double>(entries));
    }
  }

  std::vector<double> seconds;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    const auto result = PlaylistParser::parse(text, *base);
    const auto stop = Clock::now();
    seconds.push_back(std::chrono::duration<double>(stop - start).count());
    if (result.size() != entries) {
      std::fprintf(stderr, "m3u-bench: run %d gave %zu entries, the warm-up %zu\n", run,
                   result.size(), entries);
      return 1;
    }
    // `result` is destroyed here, outside the timed span.
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("entries=%zu seconds=%.4f peak_rss_mb=%.1f\n", entries, seconds[seconds.size() / 2],
              peakResidentMegabytes());
  return 0;
}
