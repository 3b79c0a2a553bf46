#pragma once

// What the channel list benchmarks share: a generated list with logos from a
// loopback server on a thread of its own, and the measurement of a channel
// list panel under a display (keystrokes, filters, fast scrolling).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/adjustment.h>

#include "MainLoopGapMeter.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "window/channels/ChannelListPanel.h"

namespace ChannelListBench {

using Clock = std::chrono::steady_clock;

inline std::string logoPng(int seed) {
  const auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 256, 160));
  gdk_pixbuf_fill(pixbuf.get(), 0x204080ffu + static_cast<guint32>(seed) * 0x01030500u);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr);
  const GCharPtr owned(buffer);
  return std::string(owned.get(), size);
}

template <typename Server>
std::vector<PlaylistEntry> generatedEntries(std::size_t count, const Server& server, int logoCount) {
  static const char* const words[] = {"News", "Sport", "Canal", "TV", "Radio", "Music", "Kids", "Movies", "World",
                                      "Channel", "Plus", "One", "Info", "Cinema", "Live", "Télé", "Straße", "HD"};
  static const char* const groups[] = {"News", "Sports", "Music", "Kids", "Movies", "General", "Documentary"};
  static const char* const countries[] = {"US", "DE", "FR", "IT", "ES", "TR", "RU", "BR", "IN", "GB"};
  std::mt19937 random(42);
  std::vector<PlaylistEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    for (std::size_t w = 0, words_ = 2 + random() % 3; w < words_; ++w) {
      if (w) name += ' ';
      name += words[random() % std::size(words)];
    }
    entries.push_back(PlaylistEntry{
        Uuid::random(), std::move(name), *Url::parse("http://127.0.0.1:9/live/" + std::to_string(i) + ".m3u8"),
        server.url("/logo/" + std::to_string(random() % logoCount) + ".png"),
        std::string(groups[random() % std::size(groups)]), std::string(countries[random() % std::size(countries)])});
  }
  return entries;
}

// The prefixes a user types one character at a time: never half a character.
inline std::vector<std::string> typedPrefixes(const std::string& query) {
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
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-8s steps=%zu median_ms=%.3f worst_ms=%.3f\n", label, milliseconds.size(),
                milliseconds[milliseconds.size() / 2], milliseconds.back());
  }
};

// Runs the main loop for `duration`, as the time between two keystrokes.
inline void runFor(std::chrono::milliseconds duration) {
  const Clock::time_point end = Clock::now() + duration;
  runMainLoopUntil([&] { return Clock::now() >= end; }, duration + std::chrono::seconds(1));
}

// The logo server answers on a thread of its own, as a remote server would,
// so its work never counts as a gap of the main loop measured.
class LogoServerThread {
public:
  explicit LogoServerThread(int logoCount) : thread_([this, logoCount] { run(logoCount); }) {
    while (!port_.load()) std::this_thread::yield();
  }
  ~LogoServerThread() {
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }
  Url url(const std::string& path) const {
    return *Url::parse("http://127.0.0.1:" + std::to_string(port_.load()) + path);
  }
  std::size_t requestCount() const { return requests_.load(); }

private:
  void run(int logoCount) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    {
      TestHttpServer server;
      for (int i = 0; i < logoCount; ++i) server.serve("/logo/" + std::to_string(i) + ".png", {.body = logoPng(i)});
      port_.store(server.port());
      GSource* counter = g_timeout_source_new(100);
      g_source_set_callback(counter, [](gpointer data) -> gboolean {
        auto* self = static_cast<LogoServerThread*>(data);
        self->requests_.store(self->server_ ? self->server_->requests().size() : 0);
        return G_SOURCE_CONTINUE;
      }, this, nullptr);
      server_ = &server;
      g_source_attach(counter, context_);
      g_main_loop_run(loop_);
      g_source_destroy(counter);
      g_source_unref(counter);
      requests_.store(server.requests().size());
      server_ = nullptr;
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  std::atomic<int> port_{0};
  std::atomic<std::size_t> requests_{0};
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  TestHttpServer* server_ = nullptr;
  std::thread thread_;
};

// A channel list's port with nothing behind it but its filter.
class Port final : public ChannelListPort {
public:
  ChannelListFilter& channelFilter() override { return filter; }
  bool isCurrent(const Url&) const override { return false; }
  bool isSaved(const Url&) const override { return false; }
  sigc::signal<void()>& signalRowStatesChanged() override { return changed; }
  void play(const PlaylistEntry&) override {}
  void save(const PlaylistEntry&) override {}
  ChannelListFilter filter;
  sigc::signal<void()> changed;
};

// How a benchmark reaches the list it measures: the panel on screen, the
// filter behind it, and the inputs that the window's state (or a plain port)
// takes straight, without the panel's field.
struct Subject {
  ChannelListPanel& panel;
  const ChannelListFilter& filter;
  std::function<void(const std::string&)> search;
  std::function<void(const std::optional<std::string>& code, const std::optional<std::string>& category)> select;
};

// The widgets under `root`, itself included: what GTK lays out and draws.
inline std::size_t widgetCount(GtkWidget* root) {
  std::size_t count = 1;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    count += widgetCount(child);
  return count;
}

// Types queries a character at a time through the field and straight, clears
// them, switches country and category filters, then scrolls fast while
// logos load; prints median and worst per step and the longest main-loop
// gaps with the main thread's CPU time in them, and the widgets the list
// holds.
inline void measure(Subject subject, const LogoServerThread& server) {
  ChannelListPanel& panel = subject.panel;
  // Keystrokes twice over: through the search field as typed, and straight
  // into the list's state, which leaves out the field's own work.
  Timings typing{"typing", {}};
  Timings filtering{"search", {}};
  Timings filters{"filters", {}};
  double typingGap = 0;
  double typingGapCpu = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string query : {"news channel", "straße", "sport hd"}) {
      MainLoopGapMeter meter;
      const auto type = [&](const std::string& text, Timings& timings, auto input) {
        const Clock::time_point start = Clock::now();
        input(text);
        timings.milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        runFor(std::chrono::milliseconds(60));
      };
      const auto intoField = [&](const std::string& text) { panel.searchField().set_text(text); };
      // Typed forward, then deleted back to nothing.
      const std::vector<std::string> prefixes = typedPrefixes(query);
      std::vector<std::string> steps = prefixes;
      steps.insert(steps.end(), prefixes.rbegin() + 1, prefixes.rend());
      steps.push_back("");
      for (const std::string& text : steps) type(text, typing, intoField);
      for (const std::string& text : steps) type(text, filtering, subject.search);
      meter.stop();
      if (meter.longestMilliseconds() > typingGap) {
        typingGap = meter.longestMilliseconds();
        typingGapCpu = meter.longestCpuMilliseconds();
      }
    }
    const ImmutableList<std::string> codes = subject.filter.countryCodes.get();
    const ImmutableList<std::string> categories = subject.filter.categories.get();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const Clock::time_point start = Clock::now();
      subject.select(codes[i], categories[i % categories.size()]);
      filters.milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      runFor(std::chrono::milliseconds(30));
    }
    subject.select(std::nullopt, std::nullopt);
  }

  // Fast scrolling: three pages a frame for four seconds, logos loading.
  runFor(std::chrono::milliseconds(300));
  const Glib::RefPtr<Gtk::Adjustment> adjustment = panel.list().get_vadjustment();
  MainLoopGapMeter scrollMeter;
  const Clock::time_point scrollEnd = Clock::now() + std::chrono::seconds(4);
  const guint scroller = g_timeout_add(
      16,
      [](gpointer data) -> gboolean {
        auto* adjustment = static_cast<Gtk::Adjustment*>(data);
        adjustment->set_value(std::min(adjustment->get_value() + adjustment->get_page_size() * 3,
                                       adjustment->get_upper() - adjustment->get_page_size()));
        return G_SOURCE_CONTINUE;
      },
      adjustment.get());
  runMainLoopUntil([&] { return Clock::now() >= scrollEnd; }, std::chrono::seconds(6));
  scrollMeter.stop();
  g_source_remove(scroller);

  std::printf("entries=%zu\n", subject.filter.result->totalCount());
  typing.print();
  filtering.print();
  filters.print();
  std::printf("typing_longest_gap_ms=%.1f on_cpu_ms=%.1f\n", typingGap, typingGapCpu);
  std::printf("scrolling_longest_gap_ms=%.1f on_cpu_ms=%.1f logo_requests=%zu\n", scrollMeter.longestMilliseconds(),
              scrollMeter.longestCpuMilliseconds(), server.requestCount());
  std::printf("list_widgets=%zu\n", widgetCount(GTK_WIDGET(panel.list().gobj())));
  std::printf("filter_bytes_per_entry=%.1f\n", static_cast<double>(subject.filter.memoryUsage()) /
                                                    static_cast<double>(subject.filter.result->totalCount()));
}

}  // namespace ChannelListBench
