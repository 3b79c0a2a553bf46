// finder-lists: the finder's block list and web list with 10,000 entries
// each, under a display (run it under Xvfb).
//
// Prints, for each list, the time from making the popover's view to the
// after-paint of the first frame that shows it (over 20 openings), and from
// a change of the search text to the after-paint of the frame that shows
// the rows it leaves, median and 95th percentile over 100 keystrokes (each
// a character typed or erased) 60 ms apart, as typed, and over 100 back to
// back, each right after the frame of the one before; and, first, how long folding each list's texts for
// the search takes. Back to back, a change waits for the frame clock's next
// slot (one per 16.7 ms at 60 Hz): "frame clock alone" is that wait with
// nothing changed, the floor of the back-to-back figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/editable.h>
#include <gtkmm/window.h>

#include "AfterPaint.h"
#include "V3E8Vadazoz/engine/ContentRuleListCompiler.h"
#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "V3E8Vadazoz/ui/SnifferBlockListFilter.h"
#include "V3E8Vadazoz/ui/SnifferBlockListView.h"
#include "V3E8Vadazoz/ui/SnifferWebListFiles.h"
#include "V3E8Vadazoz/ui/SnifferWebListView.h"
#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedSaveFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t entryCount = 10'000;
constexpr int keystrokes = 100;
constexpr int openingCount = 20;

class NoCompiler final : public ContentRuleListCompiler {
public:
  void compile(const std::string&, const std::string&, Completion completion) override { completion(nullptr); }
};

// Runs the main loop for `duration`.
void runFor(std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  runMainLoopUntil([&] { return Clock::now() >= end; }, duration + std::chrono::seconds(1));
}

// Searches that grow and shrink as typing does, matching many and few.
std::string searchText(int keystroke) {
  static const char* const texts[] = {"a", "ad", "ads", "ads-1", "ads-12", "ads-123", "ads-12", "ads-1", "ads", "ad"};
  return texts[keystroke % std::size(texts)];
}

// Edits `field` to `text` as a keystroke does: typing at the end or erasing
// from it is one change of the field. Setting the whole text would be two,
// the field emptied first.
void typeInto(Gtk::Editable& field, const std::string& text) {
  const std::string shown = field.get_text().raw();
  if (text.size() > shown.size() && text.compare(0, shown.size(), shown) == 0) {
    int position = -1;
    gtk_editable_insert_text(field.gobj(), text.c_str() + shown.size(), -1, &position);
  } else if (text.size() < shown.size() && shown.compare(0, text.size(), text) == 0) {
    gtk_editable_delete_text(field.gobj(), static_cast<int>(text.size()), -1);
  } else {
    field.set_text(text);
  }
}

template <typename View>
void measure(const char* name, Gtk::Window& window, const std::function<std::unique_ptr<View>()>& make) {
  std::unique_ptr<View> view;
  std::vector<double> openings;
  for (int opening = 0; opening < openingCount; ++opening) {
    window.unset_child();
    view.reset();
    drainMainLoop();
    runFor(std::chrono::milliseconds(60));
    openings.push_back(untilPainted(window, [&] {
      view = make();
      window.set_child(*view);
    }));
  }
  std::vector<double> typing;
  for (int keystroke = 0; keystroke < keystrokes; ++keystroke) {
    // Keys come apart, as typed: one right after a frame would wait out the
    // frame clock's next slot, which is not the list's work.
    runFor(std::chrono::milliseconds(60));
    typing.push_back(untilPainted(window, [&] { typeInto(view->searchField(), searchText(keystroke)); }));
  }
  std::vector<double> backToBack;
  for (int keystroke = 0; keystroke < keystrokes; ++keystroke)
    backToBack.push_back(untilPainted(window, [&] { typeInto(view->searchField(), searchText(keystroke)); }));
  std::vector<double> idle;
  for (int frame = 0; frame < keystrokes; ++frame) idle.push_back(untilPainted(window, [] {}));
  report((std::string(name) + ": opening").c_str(), openings);
  report((std::string(name) + ": keystroke").c_str(), typing);
  report((std::string(name) + ": back to back").c_str(), backToBack);
  report((std::string(name) + ": frame clock alone").c_str(), idle);
  window.unset_child();
}

}  // namespace

int main() {
  auto application = gtkTestApplication();
  TemporaryDirectory directory;
  UserDefaults defaults(directory / "defaults.json");

  std::vector<std::string> domains;
  std::vector<SnifferSavedWebsite> websites;
  for (std::size_t i = 0; i < entryCount; ++i) {
    domains.push_back("ads-" + std::to_string(i) + ".tracker" + std::to_string(i % 97) + ".example");
    SnifferSavedWebsite site;
    site.id = Uuid::random();
    site.title = "Site " + std::to_string(i) + (i % 3 ? " news" : " video");
    site.urlString = "https://www.ads-" + std::to_string(i) + ".example/page/" + std::to_string(i);
    site.savedAt = SnifferSavedWebsiteStore::systemNow() - static_cast<double>(i) * 60;
    site.isFavorite = true;
    site.visitCount = 1 + static_cast<std::int64_t>(i % 5);
    websites.push_back(std::move(site));
  }
  defaults.setStringArray(SnifferAdBlocker::userDomainsKey, domains);
  const std::string json = SavedWebsiteJson::encode(websites, SavedWebsiteJson::Layout::compact);
  defaults.setData(SnifferSavedWebsiteStore::defaultsKey, UserDefaults::Bytes(json.begin(), json.end()));

  NoCompiler compiler;
  SnifferAdBlocker adBlocker(defaults, compiler);
  SerialQueue writes(Scheduler::main());
  SnifferSavedWebsiteStore store(defaults, writes);
  ScriptedFileChooser openPanel;
  ScriptedSaveFileChooser savePanel;
  Alert alert;
  Gtk::Window window;
  window.set_default_size(440, 480);
  window.present();
  SnifferWebListFiles files(store, openPanel, savePanel, alert, window);
  runMainLoopUntil([&] { return window.get_mapped(); });

  {
    const auto start = Clock::now();
    SnifferWebListFilter webFilter;
    webFilter.setWebsites(store.websites.get());
    const auto middle = Clock::now();
    SnifferBlockListFilter blockFilter;
    blockFilter.setDomains(adBlocker.blockedDomains.get());
    const auto end = Clock::now();
    std::printf("fold: web list %.1f ms, block list %.1f ms\n",
                std::chrono::duration<double, std::milli>(middle - start).count(),
                std::chrono::duration<double, std::milli>(end - middle).count());
  }
  measure<SnifferBlockListView>("block list", window,
                                [&] { return std::make_unique<SnifferBlockListView>(adBlocker, alert); });
  measure<SnifferWebListView>("web list", window, [&] {
    return std::make_unique<SnifferWebListView>("", "", store, files, [](const Url&) {}, [](const Url&) {});
  });
  writes.drain();
  return 0;
}
