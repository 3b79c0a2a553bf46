// channel-list-view: the IPTV channel list panel on 100,000 generated
// channels under a display (run it under Xvfb), with logos served by a
// loopback HTTP server.
//
// Prints the time from a keystroke (in the search field, or straight into the
// filter) and from a change of filter to the list model updated and the rows
// on hand rebound, median and worst; the longest main-loop gap while typing, GTK's layout of the changed
// list included; and the longest gap while the list scrolls fast and logos
// load.

#include <gtkmm/window.h>

#include "ChannelListBench.h"
#include "support/gtk/GtkTestEnvironment.h"

int main() {
  using namespace ChannelListBench;
  auto application = gtkTestApplication();
  constexpr int logoCount = 2000;
  LogoServerThread server(logoCount);

  Port port;
  LogoLoader loader;
  Gtk::Window window;
  auto* panel = Gtk::make_managed<ChannelListPanel>(port, loader);
  window.set_child(*panel);
  window.set_default_size(360, 900);
  window.present();
  port.filter.setList(ImmutableList<PlaylistEntry>(generatedEntries(100000, server, logoCount)));
  runMainLoopUntil([&] { return !port.filter.isIndexing(); }, std::chrono::seconds(30));
  runFor(std::chrono::milliseconds(500));

  measure({*panel, port.filter, [&](const std::string& text) { port.filter.searchText.set(text); },
           [&](const std::optional<std::string>& code, const std::optional<std::string>& category) {
             port.filter.selectedCountryCode.set(code);
             port.filter.selectedCategory.set(category);
           }},
          server);
  return 0;
}
