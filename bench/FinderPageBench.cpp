// finder-page: a page with the subresources of a real one (scripts, a style
// sheet, images, an iframe of another site) loaded from a loopback server in a
// finder view and in a bare WebKit view without the finder's scripts, in the
// same run, alternating, with the ad blocker's rules attached and detached.
// Run it under Xvfb. Prints, per case, the first load of each view, the
// median and 90th percentile of the timed loads (after a warm-up), and the
// finder's median over the bare view's. Then a page that asks for 10,000
// distinct playlist addresses: how many messages the finder view's delegate
// heard, how long that took, and the longest main-loop gap meanwhile.
//   finder-page [timed loads per view, 30 unless given]
// The finder panel as the main window makes it (see FinderPanelBench.cpp):
//   finder-page reports [rounds, 3 unless given]
//   finder-page first-tab [fresh processes of each kind, 5 unless given]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "FinderPanelBench.h"
#include "MainLoopGapMeter.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/FinderContentRules.h"
#include "toolkit/FinderWebView.h"
#include "toolkit/WebViewHolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 1×1 PNG.
const std::string pixel(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8\xff\xff?\0\x05\xfe\x02\xfe\xa7\x35\x81\x84\0\0\0\0IEND\xae\x42\x60\x82",
    67);

void serveSite(TestHttpServer& server) {
  std::string page = "<!DOCTYPE html><html><head><title>News</title><link rel='stylesheet' href='/style.css'>";
  for (int i = 0; i < 12; ++i) page += "<script src='/script" + std::to_string(i) + ".js'></script>";
  page += "</head><body><div class='ad-banner'>ad</div><img src='/pagead/ad.png'>";
  for (int i = 0; i < 30; ++i) {
    page += "<p>" + std::string(400, 'x') + "</p><img src='/image" + std::to_string(i) + ".png'>";
  }
  page += "<iframe src='http://localhost:" + std::to_string(server.port()) + "/frame.html'></iframe>";
  page += "<script>fetch('/live.m3u8');</script></body></html>";
  server.serve("/page.html", {200, page, "text/html"});
  server.serve("/style.css", {200, "body { font: 14px sans-serif } p { margin: 4px }", "text/css"});
  for (int i = 0; i < 12; ++i) {
    std::string script = "var module" + std::to_string(i) + " = (function () { var a = []; for (var j = 0; j < 2000; ++j) "
                         "a.push(j * " + std::to_string(i) + "); return a.length; })();";
    server.serve("/script" + std::to_string(i) + ".js", {200, script, "application/javascript"});
  }
  for (int i = 0; i < 30; ++i) server.serve("/image" + std::to_string(i) + ".png", {200, pixel, "image/png"});
  server.serve("/pagead/ad.png", {200, pixel, "image/png"});
  server.serve("/frame.html", {200,
                               "<!DOCTYPE html><title>Frame</title><img src='/image0.png'><script src='/script0.js'>"
                               "</script><script>fetch('/frame.m3u8');</script>",
                               "text/html"});
  server.serve("/many.html", {200,
                              "<!DOCTYPE html><title>Many</title><script>"
                              "for (var i = 0; i < 10000; ++i) { new XMLHttpRequest().open('GET', '/many/' + i + '.m3u8'); }"
                              "</script>",
                              "text/html"});
  server.serve("/live.m3u8", {200, "#EXTM3U\n", "application/vnd.apple.mpegurl"});
  server.serve("/frame.m3u8", {200, "#EXTM3U\n", "application/vnd.apple.mpegurl"});
}

// Rules of the ad blocker's form: one per path piece, the media exemptions,
// and element hiding.
std::string rules() {
  std::string json = "[";
  for (const char* piece : {"/adservice/", "/pagead/", "/adsystem/", "/popunder", "/onclickads", "/adserver/"}) {
    json += R"({"trigger": {"url-filter": ".*)" + std::string(piece) + R"(.*"}, "action": {"type": "block"}},)";
  }
  for (const char* media : {"m3u8", "mp4", "ts", "m4s"}) {
    json += R"({"trigger": {"url-filter": ".*\\.)" + std::string(media) +
            R"("}, "action": {"type": "ignore-previous-rules"}},)";
  }
  json += R"({"trigger": {"url-filter": ".*"}, "action": {"type": "css-display-none", "selector": ".ad, .ads, .ad-banner"}}])";
  return json;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int given = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
  if (mode == "reports") return runFinderReportsBench(given ? given : 3);
  if (mode == "first-tab") return runFirstTabBench(argv[0], given ? given : 5);
  if (mode.starts_with("first-tab-")) return runFirstTabChild(mode);
  const int timed = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const int warmUp = 3;
  auto application = gtkTestApplication();
  TestHttpServer server;
  serveSite(server);
  Gtk::Window window;
  window.set_default_size(1000, 700);
  Gtk::Box box(Gtk::Orientation::HORIZONTAL);
  window.set_child(box);
  QuietFinderDelegate delegate;
  FinderWebView finder(delegate, true);
  WebViewHolder bare(WebViewHolder::Settings{});
  box.append(finder);
  box.append(bare);
  window.present();

  bool compiled = false;
  FinderContentRules::shared().compile("NUVAdBlocker", rules(), [&](std::optional<std::string> error) {
    if (error) std::fprintf(stderr, "rules: %s\n", error->c_str());
    compiled = true;
  });
  runMainLoopUntil([&] { return compiled; }, std::chrono::seconds(30));
  FinderContentRules::shared().registerView(finder);

  int load = 0;
  auto loadFinder = [&] {
    const int before = delegate.finished;
    const auto start = Clock::now();
    finder.loadRequest(server.url("/page.html?n=" + std::to_string(++load)).absoluteString());
    runMainLoopUntil([&] { return delegate.finished > before; }, std::chrono::seconds(30));
    return milliseconds(Clock::now() - start);
  };
  auto loadBare = [&] {
    const int before = bare.finishedLoadCount();
    const auto start = Clock::now();
    bare.loadRequest(server.url("/page.html?n=" + std::to_string(++load)), {});
    runMainLoopUntil([&] { return bare.finishedLoadCount() > before; }, std::chrono::seconds(30));
    return milliseconds(Clock::now() - start);
  };

  bool first = true;
  for (const bool blocking : {true, false}) {
    FinderContentRules::shared().setAttached(blocking);
    finder.setAdBlockerFlag(blocking);
    const double firstFinder = loadFinder();
    const double firstBare = loadBare();
    for (int i = 1; i < warmUp; ++i) {
      loadFinder();
      loadBare();
    }
    std::vector<double> finderTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < timed; ++i) {
      // Alternating, and each pair in turned order, so neither view always
      // follows the other.
      if (i % 2 == 0) {
        finderTimes.push_back(loadFinder());
        bareTimes.push_back(loadBare());
      } else {
        bareTimes.push_back(loadBare());
        finderTimes.push_back(loadFinder());
      }
    }
    const double finderMedian = percentile(finderTimes, 0.5);
    const double bareMedian = percentile(bareTimes, 0.5);
    std::printf("ad blocker %s: first load%s finder %.1f ms, bare %.1f ms; %d timed loads each: median finder %.1f ms, "
                "bare %.1f ms, ratio %.3f; p90 finder %.1f ms, bare %.1f ms\n",
                blocking ? "on" : "off", first ? " (cold)" : "", firstFinder, firstBare, timed, finderMedian,
                bareMedian, finderMedian / bareMedian, percentile(finderTimes, 0.9), percentile(bareTimes, 0.9));
    first = false;
  }
  FinderContentRules::shared().setAttached(false);
  delegate.messages = 0;
  {
    const auto start = Clock::now();
    MainLoopGapMeter meter;
    finder.loadRequest(server.url("/many.html").absoluteString());
    runMainLoopUntil([&] { return delegate.messages >= 10000; }, std::chrono::seconds(60));
    meter.stop();
    std::printf("10,000 playlist addresses: %d messages heard in %.1f ms, longest main-loop gap %.1f ms\n",
                delegate.messages, milliseconds(Clock::now() - start), meter.longestMilliseconds());
  }
  finder.takeDown();
  window.unset_child();
  return 0;
}
