/*
 * Drives a SnifferManager through typed addresses, navigation, page reports and timeouts. A
 * scripted page, a recording visit sink and a hand-advanced scheduler surround it. Tests act on
 * the manager, move time with `scheduler.advance`, then compare its observable fields with the
 * calls the page wrote down. Traffic runs both ways: the manager calls the page, while the tests
 * play the page's side through `update()`, because the scripted page reports nothing by itself. A
 * load therefore counts as started or ended only when a test says so.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferManager.h"
#include "V3E8Vadazoz/engine/SnifferPageScripts.h"
#include "support/ManualScheduler.h"

namespace {

using namespace std::chrono_literals;
using Update = SnifferManager::PageUpdate;

// Dereferences the parse result unchecked, so the text has to be one that `Url::parse` accepts.
Url url(const std::string& text) { return *Url::parse(text); }

// A page that writes down what it is asked and shows, as the web engine
// does, a requested root address with its final "/".
class ScriptedWebPage final : public SnifferWebPage {
public:
  void loadRequest(const Url& url) override {
    calls.push_back("load " + url.absoluteString());
    shown = url.encodedPath().empty() ? Url::parse(url.absoluteString() + "/") : url;
  }
  // Leaves `shown` alone. The entry also starts with "load ", so `ManagerFixture::loads()` lists
  // it as "empty page".
  void loadEmptyPage() override { calls.push_back("load empty page"); }
  void stopLoading() override { calls.push_back("stop"); }
  void reload() override { calls.push_back("reload"); }
  void goBack() override { calls.push_back("back"); }
  void goForward() override { calls.push_back("forward"); }
  bool canGoBack() const override { return hasBack; }
  bool canGoForward() const override { return hasForward; }
  void evaluateScript(const std::string& script) override { calls.push_back("script " + script); }
  void pauseAllMediaPlayback() override { calls.push_back("pause all media"); }
  std::optional<Url> currentUrl() const override { return shown; }
  std::string title() const override { return {}; }

  // Calls of all kinds share one list, which lets a test check their order and not just that they
  // happened.
  std::vector<std::string> calls;
  // Empty until the first `loadRequest`, unless a test sets it to play a page that is already open
  // or has moved on.
  std::optional<Url> shown;
  bool hasBack = false;
  bool hasForward = false;
};

struct RecordedVisits final : SnifferVisitRecorder {
  void recordVisit(const std::string& urlString, const std::optional<std::string>& title) override {
    visits.emplace_back(urlString, title);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> visits;
};

// The manager is declared last, so the scheduler, the visit list and the page exist before it and
// outlive it. Keep that order when adding members.
struct ManagerFixture {
  ManagerFixture() { manager.setWebPage(page); }

  // Picks the entries that start with "load " and strips those five characters, leaving the
  // addresses in request order.
  std::vector<std::string> loads() const {
    std::vector<std::string> out;
    for (const std::string& call : page->calls) {
      if (call.starts_with("load ")) out.push_back(call.substr(5));
    }
    return out;
  }

  ManualScheduler scheduler;
  RecordedVisits visits;
  // A test drops this pointer to play a closed view. That works only while the fixture is the last
  // owner of the page.
  std::shared_ptr<ScriptedWebPage> page = std::make_shared<ScriptedWebPage>();
  SnifferManager manager{{.scheduler = scheduler, .visits = visits}};
};

const std::string invalid(SnifferManager::invalidAddressMessage);

TEST(SnifferManagerTest, GoOpensWebAddressesAndNamesTheRest) {
  struct Case {
    std::string typed;
    std::string address;
    // What `errorMessage` holds after `go()`. It starts as "Earlier error.", so nullopt proves
    // that `go()` cleared it, and the earlier text proves that `go()` left it alone.
    std::optional<std::string> error;
    std::vector<std::string> loads;
  };
  const std::optional<std::string> earlier = "Earlier error.";
  const std::vector<Case> cases{
      {"example.com", "https://example.com", std::nullopt, {"https://example.com"}},
      {"  https://example.com/ \n", "https://example.com", std::nullopt, {"https://example.com/"}},
      {"http://example.com/path/", "http://example.com/path/", std::nullopt, {"http://example.com/path/"}},
      {"HTTP://Example.com/?q=1", "HTTP://Example.com/?q=1", std::nullopt, {"HTTP://Example.com/?q=1"}},
      {"localhost", "https://localhost", std::nullopt, {"https://localhost"}},
      {"ftp://example.com", "ftp://example.com", invalid, {}},
      {"javascript://example.com", "javascript://example.com", invalid, {}},
      {"https://exa mple.com", "https://exa mple.com", invalid, {}},
      {"", "", earlier, {}},
      {" \t\n", " \t\n", earlier, {}},
  };
  for (const Case& c : cases) {
    ManagerFixture f;
    f.manager.errorMessage.set(earlier);
    f.manager.address.set(c.typed);
    f.manager.go();
    EXPECT_EQ(f.manager.address.get(), c.address) << c.typed;
    EXPECT_EQ(f.manager.errorMessage.get(), c.error) << c.typed;
    EXPECT_EQ(f.loads(), c.loads) << c.typed;
    // What go() did is all: the field's new text opens nothing more.
    f.scheduler.advance(1s);
    EXPECT_EQ(f.loads(), c.loads) << c.typed;
  }
}

TEST(SnifferManagerTest, DisplayAddressesLeaveOffOnlyARootSlash) {
  // The slash goes only when it is the whole path and nothing follows it. Even an empty "?" keeps
  // it, and "//" is a longer path, not a root.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://example.com/", "https://example.com"},
      {"https://example.com", "https://example.com"},
      {"https://user@example.com:8080/", "https://user@example.com:8080"},
      {"https://example.com/?", "https://example.com/?"},
      {"https://example.com/?q=1", "https://example.com/?q=1"},
      {"https://example.com/#top", "https://example.com/#top"},
      {"https://example.com/a/", "https://example.com/a/"},
      {"https://example.com//", "https://example.com//"},
  };
  for (const auto& [address, shown] : cases) EXPECT_EQ(SnifferManager::displayAddress(url(address)), shown);
}

TEST(SnifferManagerTest, TypedAddressesOpenAfterTheirDelay) {
  struct Case {
    const char* what;
    std::vector<std::pair<Scheduler::Duration, std::string>> edits;  // at a time from the start
    // Each time is the end of the 50 ms step in which the load was seen.
    std::vector<std::pair<Scheduler::Duration, std::string>> loads;
  };
  // A dotted host without a scheme waits 450 ms, a full web address 200 ms. Each edit starts the
  // wait anew: "example.com" typed at 300 ms opens at 300 + 450 = 750 ms, and the row that changes
  // back at 200 ms opens at 650 ms, once.
  const std::vector<Case> cases{
      {"a dotted host", {{0ms, "example.com"}}, {{450ms, "https://example.com"}}},
      {"a full address", {{0ms, "https://example.com/live"}}, {{200ms, "https://example.com/live"}}},
      {"each change restarts", {{0ms, "example.co"}, {300ms, "example.com"}}, {{750ms, "https://example.com"}}},
      {"changed back within the delay",
       {{0ms, "example.com"}, {100ms, "example.org"}, {200ms, "example.com"}},
       {{650ms, "https://example.com"}}},
      {"a single-label host", {{0ms, "localhost"}}, {}},
      {"another scheme", {{0ms, "ftp://example.com"}}, {}},
      {"blank", {{0ms, "example.com"}, {100ms, "   "}}, {}},
      {"what the page shows", {{0ms, "https://shown.example/"}}, {}},
      {"what the page shows, less its root slash", {{0ms, "shown.example"}}, {}},
  };
  for (const Case& c : cases) {
    ManagerFixture f;
    // Set before any edit, because the last two rows type the address the page already shows and
    // expect no load.
    f.page->shown = url("https://shown.example/");
    std::vector<std::pair<Scheduler::Duration, std::string>> loads;
    Scheduler::Duration now{0};
    std::size_t edit = 0;
    // Edits due at `now` are applied before time moves, so one at 0 ms with a 450 ms delay fires
    // in the step from 400 to 450. Edit times must be multiples of 50 ms in ascending order; any
    // other time would never equal `now` and would block the edits after it.
    for (; now <= 2000ms; now += 50ms) {
      while (edit < c.edits.size() && c.edits[edit].first == now) f.manager.address.set(c.edits[edit++].second);
      // Loads from this index on are new in this step and get its end time.
      const std::size_t before = f.loads().size();
      f.scheduler.advance(50ms);
      for (std::size_t i = before; i < f.loads().size(); ++i) loads.emplace_back(now + 50ms, f.loads()[i]);
    }
    EXPECT_EQ(loads, c.loads) << c.what;
  }
}

TEST(SnifferManagerTest, EveryActionDropsThePendingAutomaticOpen) {
  // Each action runs while the open scheduled by typing "example.com" is still waiting.
  const std::vector<std::pair<const char*, std::function<void(SnifferManager&)>>> actions{
      {"go", [](SnifferManager& m) { m.go(); }},
      {"navigate", [](SnifferManager& m) { m.navigate(url("https://other.example/")); }},
      {"clear", [](SnifferManager& m) { m.clearAddress(); }},
      {"pause", [](SnifferManager& m) { m.pauseMedia(); }},
  };
  for (const auto& [what, act] : actions) {
    ManagerFixture f;
    f.manager.address.set("example.com");
    act(f.manager);
    // An action may load something itself: `clearAddress()` adds "empty page". Its own loads form
    // the baseline, so anything added later can only come from the dropped open.
    const std::vector<std::string> afterAction = f.loads();
    f.scheduler.advance(1s);
    EXPECT_EQ(f.loads(), afterAction) << what;
  }
}

// The address a load of the manager's own puts in the field is not opened
// again later: the page may have moved on by then, a link followed at once.
TEST(SnifferManagerTest, AnAddressTheManagerOpensIsNotOpenedAgainOnceThePageMovesOn) {
  struct Case {
    const char* what;
    std::function<void(SnifferManager&)> act;
    const char* loaded;
  };
  const Case cases[] = {
      {"go", [](SnifferManager& m) { m.go(); }, "https://example.com"},
      {"navigate", [](SnifferManager& m) { m.navigate(url("https://example.com/")); }, "https://example.com/"},
  };
  for (const auto& c : cases) {
    ManagerFixture f;
    f.manager.address.set("example.com");
    c.act(f.manager);
    f.page->shown = url("https://example.com/next");
    f.scheduler.advance(1s);
    EXPECT_EQ(f.loads(), std::vector<std::string>{c.loaded}) << c.what;
  }
}

TEST(SnifferManagerTest, NavigateOpensOnlyWebAddresses) {
  ManagerFixture f;
  f.manager.navigate(url("https://example.com/"));
  EXPECT_EQ(f.manager.address.get(), "https://example.com");
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  // These parse as addresses but are not http or https. Refusing them sets the error only; the
  // field keeps the last accepted address.
  for (const char* other : {"javascript:alert(1)", "file:///etc/passwd", "about:blank"}) {
    f.manager.navigate(url(other));
    EXPECT_EQ(f.manager.errorMessage.get(), invalid) << other;
    EXPECT_EQ(f.manager.address.get(), "https://example.com") << other;
  }
  // A second is longer than either typing delay, so a later open of the field's text would show up
  // as a second load.
  f.scheduler.advance(1s);
  EXPECT_EQ(f.loads(), (std::vector<std::string>{"https://example.com/"}));
}

TEST(SnifferManagerTest, ClearAddressSilencesThePageAndShowsABlankOne) {
  ManagerFixture f;
  // The two reports leave an address, a title and one recorded visit, which gives the clearing
  // something to wipe.
  f.manager.update({.url = url("https://example.com/a"), .loading = true});
  f.manager.update({.url = url("https://example.com/a"), .loading = false, .title = "Page"});
  f.manager.errorMessage.set("Failed.");
  f.page->calls.clear();
  f.manager.clearAddress();
  // The order matters: the script has to reach the old document before the empty page replaces it,
  // or its media would not be silenced.
  EXPECT_EQ(f.page->calls,
            (std::vector<std::string>{
                "stop",
                "script document.querySelectorAll('video,audio').forEach(function(m){ m.pause(); m.src = ''; });",
                "load empty page"}));
  EXPECT_EQ(f.manager.address.get(), "");
  EXPECT_EQ(f.manager.pageTitle.get(), "");
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  EXPECT_FALSE(f.manager.isLoading.get());
  // The blank page's own reports leave the field empty and are no visit.
  f.manager.update({.url = url("about:blank"), .loading = true});
  f.manager.update({.url = url("about:blank"), .loading = false, .title = ""});
  EXPECT_EQ(f.manager.address.get(), "");
  // Still the one visit to "/a" from the start of the test.
  EXPECT_EQ(f.visits.visits.size(), 1u);
}

TEST(SnifferManagerTest, PauseMediaPausesThePageAndItsFrames) {
  ManagerFixture f;
  // Puts the manager in the loading state, so that the last check can show `pauseMedia()` ending
  // it without a report from the page.
  f.manager.update({.url = url("https://example.com/"), .loading = true});
  f.manager.pauseMedia();
  ASSERT_EQ(f.page->calls.size(), 2u);
  EXPECT_EQ(f.page->calls[0], "pause all media");
  const std::string script = f.page->calls[1];
  ASSERT_TRUE(script.starts_with("script function pauseInNode(node) {"));
  // The script is checked by its parts, not word for word. Page script cannot reach into the
  // document of a cross-origin frame, so frames are asked by `postMessage`, while shadow roots are
  // walked directly.
  for (const char* part : {"querySelectorAll('video, audio')", "try { media.pause(); } catch (e) {}",
                           "querySelectorAll('iframe')",
                           "postMessage('{\"event\":\"command\",\"func\":\"pauseVideo\",\"args\":\"\"}', '*')",
                           "postMessage('{\"method\":\"pause\"}', '*')", "pauseInNode(element.shadowRoot)"}) {
    EXPECT_NE(script.find(part), std::string::npos) << part;
  }
  // The "pauseVideo" message has to be posted before the "pause" one.
  EXPECT_LT(script.find("pauseVideo"), script.find("{\"method\":\"pause\"}"));
  EXPECT_TRUE(script.ends_with("try { pauseInNode(document) } catch(e) {}\n"));
  EXPECT_FALSE(f.manager.isLoading.get());
}

TEST(SnifferManagerTest, EndedLoadsOfWebPagesAreVisitsWithTheTitleAsItStands) {
  struct Step {
    Update update;
    std::string address;
    std::string title;
    // The visit this step adds, or nullopt when it must add none.
    std::optional<std::pair<std::string, std::optional<std::string>>> visit;
  };
  const std::vector<Step> steps{
      {{.url = url("https://example.com/"), .loading = true}, "https://example.com", "", std::nullopt},
      {{.url = url("https://example.com/"), .loading = false}, "https://example.com", "",
       std::pair{"https://example.com/", std::nullopt}},
      {{.url = url("https://example.com/a"), .loading = false, .title = "  First \n"}, "https://example.com/a",
       "First", std::pair{"https://example.com/a", "First"}},
      // A page without a title keeps the last one, and its visit carries it.
      {{.url = url("https://example.com/b"), .loading = false, .title = " "}, "https://example.com/b", "First",
       std::pair{"https://example.com/b", "First"}},
      {{.url = url("https://example.com/c"), .title = "Second"}, "https://example.com/c", "Second", std::nullopt},
      {{.loading = false}, "https://example.com/c", "Second", std::nullopt},
      {{.url = url("about:blank"), .loading = false}, "https://example.com/c", "Second", std::nullopt},
      {{.url = url("HTTP://Example.com/d?x#y"), .loading = false}, "HTTP://Example.com/d?x#y", "Second",
       std::pair{"HTTP://Example.com/d?x#y", "Second"}},
  };
  ManagerFixture f;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const std::size_t before = f.visits.visits.size();
    f.manager.update(step.update);
    EXPECT_EQ(f.manager.address.get(), step.address) << "step " << i;
    EXPECT_EQ(f.manager.pageTitle.get(), step.title) << "step " << i;
    // An update may leave `loading` unset; those steps say nothing about `isLoading`.
    if (step.update.loading) {
      EXPECT_EQ(f.manager.isLoading.get(), *step.update.loading) << "step " << i;
    }
    if (step.visit) {
      // An ASSERT, because `back()` on an empty list would be undefined.
      ASSERT_EQ(f.visits.visits.size(), before + 1) << "step " << i;
      EXPECT_EQ(f.visits.visits.back(), *step.visit) << "step " << i;
    } else {
      EXPECT_EQ(f.visits.visits.size(), before) << "step " << i;
    }
  }
}

TEST(SnifferManagerTest, ALoadThatHasNotEndedAfterAMinuteIsStopped) {
  struct Case {
    // True where the manager must stop the page and show the timeout message once the minute is
    // over.
    const char* what;
    // Reports of the page, at a time after go().
    std::vector<std::pair<Scheduler::Duration, bool>> loading;
    bool stopped;
  };
  // The limit applies to a load that was reported as started and not yet as ended. A `false` that
  // comes before any `true`, as at 10 ms in the third row, belongs to the previous load and must
  // not lift the limit. Once the load has ended, a new start by the page itself is not limited.
  const std::vector<Case> cases{
      {"still loading", {{100ms, true}}, true},
      {"finished in time", {{100ms, true}, {59s, false}}, false},
      {"the end of the load before it", {{10ms, false}, {100ms, true}}, true},
      {"never started", {}, false},
      {"ended, then the page loads again by itself", {{100ms, true}, {1s, false}, {2s, true}}, false},
  };
  for (const Case& c : cases) {
    ManagerFixture f;
    f.manager.address.set("example.com");
    f.manager.go();
    // Drops the load made by `go()`, so that "stop" is the only call that can remain.
    f.page->calls.clear();
    Scheduler::Duration now{0};
    for (const auto& [at, loading] : c.loading) {
      // Report times count from `go()`, so only the difference is advanced; they have to be in
      // ascending order.
      f.scheduler.advance(at - now);
      now = at;
      f.manager.update({.url = url("https://example.com/"), .loading = loading});
    }
    // Ends 1 ms short of a minute after `go()`. With the last report at 59 s this advances 999 ms,
    // and the next 1 ms reaches 60 s exactly. The minute runs from `go()`, not from the start
    // report at 100 ms.
    f.scheduler.advance(60s - now - 1ms);
    EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt) << c.what;
    f.scheduler.advance(1ms);
    const std::optional<std::string> timeout = std::string(SnifferManager::pageLoadTimeoutMessage);
    EXPECT_EQ(f.manager.errorMessage.get(), c.stopped ? timeout : std::nullopt) << c.what;
    EXPECT_EQ(f.page->calls, c.stopped ? std::vector<std::string>{"stop"} : std::vector<std::string>{}) << c.what;
  }
}

TEST(SnifferManagerTest, EachLoadHasALimitOfItsOwn) {
  ManagerFixture f;
  f.manager.navigate(url("https://example.com/one"));
  f.manager.update({.url = url("https://example.com/one"), .loading = true});
  f.scheduler.advance(30s);
  f.manager.navigate(url("https://example.com/two"));
  // The first page's end arrives after the second load was asked for and must not count as the end
  // of the second.
  f.manager.update({.url = url("https://example.com/one"), .loading = false});
  f.manager.update({.url = url("https://example.com/two"), .loading = true});
  // Now 89 s from the start. The first load's limit would have struck at 60 s; the second's, set
  // at 30 s, is due at 90 s.
  f.scheduler.advance(59s);
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  f.scheduler.advance(1s);
  EXPECT_EQ(f.manager.errorMessage.get(), std::string(SnifferManager::pageLoadTimeoutMessage));
  // Clearing ends the load, and its limit with it.
  f.manager.navigate(url("https://example.com/three"));
  f.manager.update({.url = url("https://example.com/three"), .loading = true});
  f.manager.clearAddress();
  // Goes past a full minute, so a limit surviving the clearing would have left its message.
  f.scheduler.advance(61s);
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
}

TEST(SnifferManagerTest, NavigationFlagsFollowThePageWhileItIsThere) {
  ManagerFixture f;
  EXPECT_FALSE(f.manager.canGoBack.get());
  f.page->hasBack = true;
  f.manager.update({.url = url("https://example.com/"), .loading = false});
  EXPECT_TRUE(f.manager.canGoBack.get());
  EXPECT_FALSE(f.manager.canGoForward.get());
  f.page->hasForward = true;
  // Attaching a page reads its flags at once; no report has told the manager about `hasForward`.
  f.manager.setWebPage(f.page);
  EXPECT_TRUE(f.manager.canGoForward.get());

  // The message is set again before each action, so each check proves that this very action
  // cleared it.
  f.manager.errorMessage.set("Failed.");
  f.manager.goBack();
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  f.manager.errorMessage.set("Failed.");
  f.manager.goForward();
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  f.manager.errorMessage.set("Failed.");
  f.manager.reload();
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  EXPECT_EQ(std::vector<std::string>(f.page->calls.end() - 3, f.page->calls.end()),
            (std::vector<std::string>{"back", "forward", "reload"}));

  // Once the view is gone, only the state changes.
  f.page.reset();
  f.manager.update({.url = url("https://example.com/b"), .loading = false});
  EXPECT_FALSE(f.manager.canGoBack.get());
  EXPECT_FALSE(f.manager.canGoForward.get());
  f.manager.errorMessage.set("Failed.");
  f.manager.goBack();
  f.manager.pauseMedia();
  f.manager.clearAddress();
  // Without a page, `go()` still completes the address in the field, and no time limit strikes
  // later.
  f.manager.address.set("example.org");
  f.manager.go();
  EXPECT_EQ(f.manager.address.get(), "https://example.org");
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
  f.scheduler.advance(61s);
  EXPECT_EQ(f.manager.errorMessage.get(), std::nullopt);
}

TEST(SnifferManagerTest, TheTabsStreamsAreItsOwn) {
  ManagerFixture f;
  ManagerFixture other;
  f.manager.networkMonitor().observe(url("https://cdn.example.com/live.m3u8"));
  EXPECT_EQ(f.manager.networkMonitor().streams().size(), 1u);
  EXPECT_TRUE(f.manager.networkMonitor().isSniffing.get());
  // The second manager saw no report, so an entry here would mean that the two share a monitor.
  EXPECT_TRUE(other.manager.networkMonitor().streams().empty());
}

}  // namespace
