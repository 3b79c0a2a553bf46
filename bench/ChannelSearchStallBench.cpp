// channel-search-stall: how long a keystroke in the channel search field
// stalls the main loop on a hostile and on a huge list, under a display (run
// it under Xvfb): 100,000 names of ("a" + U+0301) x 100, and 1,000,000 plain
// entries. Queries are typed a character at a time into the panel's field
// and deleted back to nothing, a keystroke every 150 ms: once straight into
// the list's filter with no window shown (the search alone), once into the
// field of the panel on screen (the rows' layout included). For each it
// prints the median and worst of the longest main-loop gap after a
// keystroke, the worst time the keystroke itself took, and the worst time
// from a keystroke to its result. An
// argument "hostile" or "plain" measures that list only.

#include <gtkmm/window.h>

#include "ChannelListBench.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

using namespace ChannelListBench;

std::vector<PlaylistEntry> hostileEntries() {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "a\u0301";
  std::vector<PlaylistEntry> entries;
  entries.reserve(100000);
  for (std::size_t i = 0; i < 100000; ++i)
    entries.push_back(PlaylistEntry{Uuid::random(), name,
                                    *Url::parse("http://127.0.0.1:9/live/" + std::to_string(i) + ".m3u8"),
                                    std::nullopt, std::nullopt, std::nullopt});
  return entries;
}

std::vector<PlaylistEntry> plainEntries() {
  static const char* const words[] = {"News", "Sport", "Canal", "TV", "Radio", "Music", "Kids", "Movies",
                                      "World", "Channel", "Plus", "One", "Info", "Cinema", "Live", "HD"};
  static const char* const groups[] = {"News", "Sports", "Music", "Kids", "Movies", "General"};
  std::mt19937 random(42);
  std::vector<PlaylistEntry> entries;
  entries.reserve(1000000);
  for (std::size_t i = 0; i < 1000000; ++i) {
    std::string name;
    for (std::size_t w = 0, count = 2 + random() % 3; w < count; ++w) {
      if (w) name += ' ';
      name += words[random() % std::size(words)];
    }
    entries.push_back(PlaylistEntry{Uuid::random(), std::move(name),
                                    *Url::parse("http://127.0.0.1:9/" + std::to_string(i)), std::nullopt,
                                    std::string(groups[random() % std::size(groups)]), std::nullopt});
  }
  return entries;
}

enum class Shown { panel, filterOnly };

void measureTyping(const char* label, const ImmutableList<PlaylistEntry>& entries,
                   const std::vector<std::string>& queries, Shown shown) {
  Port port;
  Gtk::Window window;
  ChannelListPanel* panel = nullptr;
  if (shown == Shown::panel) {
    panel = Gtk::make_managed<ChannelListPanel>(port);
    window.set_child(*panel);
    window.set_default_size(245, 900);
    window.present();
  }
  port.filter.setList(entries);
  runMainLoopUntil([&] { return !port.filter.isIndexing(); }, std::chrono::seconds(60));
  runFor(std::chrono::milliseconds(500));

  Timings gaps{"gap", {}};
  double worstResultMilliseconds = 0;
  double worstInputMilliseconds = 0;
  for (const std::string& query : queries) {
    const std::vector<std::string> prefixes = typedPrefixes(query);
    std::vector<std::string> steps = prefixes;
    steps.insert(steps.end(), prefixes.rbegin() + 1, prefixes.rend());
    steps.push_back("");
    for (const std::string& text : steps) {
      MainLoopGapMeter meter;
      const Clock::time_point start = Clock::now();
      if (shown == Shown::panel) {
        panel->searchField().set_text(text);
      } else {
        port.filter.searchText.set(text);
      }
      worstInputMilliseconds =
          std::max(worstInputMilliseconds, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      runMainLoopUntil([&] { return !port.filter.isSearching(); }, std::chrono::seconds(10));
      worstResultMilliseconds =
          std::max(worstResultMilliseconds, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      runFor(std::chrono::milliseconds(150) - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
      meter.stop();
      gaps.milliseconds.push_back(meter.longestMilliseconds());
    }
  }
  const char* const where = shown == Shown::panel ? "panel" : "filter";
  std::printf("%s %s: ", label, where);
  gaps.print();
  std::printf("%s %s: worst_input_ms=%.1f worst_result_ms=%.1f\n", label, where, worstInputMilliseconds,
              worstResultMilliseconds);
  window.destroy();
}

}  // namespace

int main(int argc, char** argv) {
  auto application = gtkTestApplication();
  const std::string only = argc > 1 ? argv[1] : "";
  for (const Shown shown : {Shown::filterOnly, Shown::panel}) {
    if (only.empty() || only == "hostile")
      measureTyping("hostile", ImmutableList<PlaylistEntry>(hostileEntries()), {"aaa", "a\u0301a"}, shown);
    if (only.empty() || only == "plain")
      measureTyping("plain", ImmutableList<PlaylistEntry>(plainEntries()), {"news channel", "sport hd"}, shown);
  }
  return 0;
}
