// channel-filter-core [FILE]: the channel list's search and filters on a list
// of 100,000 generated entries (or the M3U list FILE), without a display.
//
// Prints, for each kind of step (a keystroke while typing, a keystroke while
// deleting, a filter change), the median and worst time from the input to the
// new result; the time to index the list (done on a worker thread in the app);
// and the bytes per entry the filter holds beyond the parsed entries, both as
// counted by the index and as measured on the heap.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "playback/PlaylistParser.h"
#include "support/ManualScheduler.h"
#include "window/channels/ChannelListFilter.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<PlaylistEntry> generatedEntries(std::size_t count) {
  static const char* const words[] = {
      "News", "Sport", "Canal", "TV", "Radio", "Music", "Kids", "Movies", "World", "Channel", "Plus", "One",
      "Info", "Cinema", "Live", "Nature", "Télé", "Straße", "İstanbul", "Música", "Новости", "Спорт", "HD",
      "Regional", "Classic", "Family", "Comedy", "Drama", "Science", "History", "Travel", "Food", "24"};
  static const char* const groups[] = {"News", "Sports", "Music", "Kids", "Movies", "Entertainment", "Documentary",
                                       "General", "Religious", "Education", "Lifestyle", "Business", "Culture",
                                       "Series", "Weather", "Shop", "Legislative", "Outdoor", "Comedy", "Auto"};
  static const char* const countries[] = {"US", "DE", "FR", "IT", "ES", "TR", "RU", "BR", "IN", "GB", "CN", "JP",
                                          "MX", "AR", "CA", "PL", "NL", "SE", "UA", "KR", "EG", "SA", "IR", "PK"};
  std::mt19937 random(42);
  std::vector<PlaylistEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    const std::size_t wordCount = 2 + random() % 3;
    for (std::size_t w = 0; w < wordCount; ++w) {
      if (w) name += ' ';
      name += words[random() % std::size(words)];
    }
    std::optional<std::string> group;
    if (random() % 10) group = groups[random() % std::size(groups)];
    std::optional<std::string> country;
    if (random() % 8) country = countries[random() % std::size(countries)];
    entries.push_back(PlaylistEntry{Uuid::random(), std::move(name),
                                    *Url::parse("http://example.com/live/" + std::to_string(i) + "/index.m3u8"),
                                    std::nullopt, std::move(group), std::move(country)});
  }
  return entries;
}

std::size_t heapInUse() {
  malloc_trim(0);
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped on their own and counted apart.
  return info.uordblks + info.hblkhd;
}

// The prefixes a user types one character at a time: never half a character.
std::vector<std::string> typedPrefixes(const std::string& query) {
  std::vector<std::string> prefixes;
  for (std::size_t length = 1; length <= query.size(); ++length)
    if (length == query.size() || (static_cast<unsigned char>(query[length]) & 0xC0) != 0x80)
      prefixes.push_back(query.substr(0, length));
  return prefixes;
}

struct Timings {
  const char* label;
  std::vector<double> milliseconds;

  void print() {
    if (milliseconds.empty()) return;
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-10s steps=%zu median_ms=%.3f worst_ms=%.3f\n", label, milliseconds.size(),
                milliseconds[milliseconds.size() / 2], milliseconds.back());
  }
};

template <typename Step>
void measure(Timings& timings, Step step) {
  const Clock::time_point start = Clock::now();
  step();
  timings.milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<PlaylistEntry> entries;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entries = PlaylistParser::parse(text, *Url::parse("http://example.com/list.m3u"));
  } else {
    entries = generatedEntries(100000);
  }
  const ImmutableList<PlaylistEntry> list(std::move(entries));
  const std::size_t count = list.size();
  if (count == 0) {
    std::fprintf(stderr, "channel-filter-core: no entries\n");
    return 1;
  }

  const std::size_t heapBefore = heapInUse();
  ManualScheduler scheduler;
  auto filter = std::make_unique<ChannelListFilter>(scheduler);
  const Clock::time_point indexStart = Clock::now();
  filter->setList(list);
  scheduler.runPending();
  const double indexMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - indexStart).count();

  Timings typing{"typing", {}};
  Timings deleting{"deleting", {}};
  Timings filters{"filters", {}};
  for (int round = 0; round < 5; ++round) {
    for (const std::string query : {"news channel", "straße", "ist", "sport hd"}) {
      const std::vector<std::string> prefixes = typedPrefixes(query);
      for (const std::string& prefix : prefixes) measure(typing, [&] { filter->searchText.set(prefix); });
      for (auto back = prefixes.rbegin() + 1; back != prefixes.rend(); ++back)
        measure(deleting, [&] { filter->searchText.set(*back); });
      measure(deleting, [&] { filter->searchText.set(""); });
    }
    const ImmutableList<std::string> codes = filter->countryCodes.get();
    const ImmutableList<std::string> categories = filter->categories.get();
    for (std::size_t i = 0; i < std::min<std::size_t>(codes.size(), 10); ++i) {
      measure(filters, [&] { filter->selectedCountryCode.set(codes[i]); });
      if (!categories.empty())
        measure(filters, [&] { filter->selectedCategory.set(categories[i % categories.size()]); });
    }
    measure(filters, [&] { filter->selectedCountryCode.set(std::nullopt); });
    measure(filters, [&] { filter->selectedCategory.set(std::nullopt); });
    filter->searchText.set("news");
    for (std::size_t i = 0; i < std::min<std::size_t>(categories.size(), 10); ++i)
      measure(filters, [&] { filter->selectedCategory.set(categories[i]); });
    filter->searchText.set("");
    filter->selectedCategory.set(std::nullopt);
  }
  // The worst memory case: every entry shown, and a search that matches all.
  filter->searchText.set(" ");
  const std::size_t heapAfter = heapInUse();

  std::printf("entries=%zu countries=%zu categories=%zu index_ms=%.1f\n", count, filter->countryCodes->size(),
              filter->categories->size(), indexMilliseconds);
  typing.print();
  deleting.print();
  filters.print();
  std::printf("bytes_per_entry counted=%.1f heap=%.1f\n", static_cast<double>(filter->memoryUsage()) / count,
              (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / count);
  return 0;
}
