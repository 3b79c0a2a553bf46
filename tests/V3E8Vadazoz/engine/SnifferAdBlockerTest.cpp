/*
 * Exercises the ad blocker from stored settings to the web views it controls. A scripted compiler
 * holds each request and a manual scheduler holds each later turn, so a test decides when a
 * compile ends and when its result is applied. Settings go through a defaults file in a temporary
 * folder, and fake views log what the blocker does to them. Typical order in a test: build the
 * blocker, which at once requests a compile, register views, answer the request by its index, then
 * run the pending turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeWebView.h"
#include "V3E8Vadazoz/engine/AdBlockRuleList.h"
#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

namespace {

// Keeps every compile request until the test answers it.
class ScriptedCompiler final : public ContentRuleListCompiler {
public:
  struct Request {
    std::string identifier;
    std::string json;
    Completion completion;
  };

  // Returns without calling the completion, so the blocker stays in its compiling state until a
  // test answers.
  void compile(const std::string& identifier, const std::string& json, Completion completion) override {
    requests.push_back({identifier, json, std::move(completion)});
  }
  // Answers with a newly made list, so tests can tell lists apart by pointer alone. The completion
  // runs inside this call; an index without a request throws.
  std::shared_ptr<const ContentRuleList> succeed(std::size_t index) {
    auto list = std::make_shared<const ContentRuleList>();
    requests.at(index).completion(list);
    return list;
  }
  // A null list is how a failed compile is reported.
  void fail(std::size_t index) { requests.at(index).completion(nullptr); }

  std::vector<Request> requests;
};

std::vector<std::string> patternsOf(const std::string& json) {
  std::vector<std::string> patterns;
  for (const auto& rule : nlohmann::json::parse(json)) {
    patterns.push_back(rule.at("trigger").at("url-filter").get<std::string>() + " " +
                       rule.at("action").at("type").get<std::string>());
  }
  return patterns;
}

// The fixed tail of every rule list. The ignore rules cancel the rules before them for media
// addresses, so they have to follow the blocks, and the hiding rule comes last so that they don't
// cancel it.
const std::vector<std::string> pathAndMediaRules{
    ".*/adservice/.* block", ".*/pagead/.* block",   ".*/adsystem/.* block",         ".*/popunder.* block",
    ".*/onclickads.* block", ".*/adserver/.* block", ".*\\.m3u8 ignore-previous-rules", ".*\\.mp4 ignore-previous-rules",
    ".*\\.ts ignore-previous-rules", ".*\\.m4s ignore-previous-rules", ".* css-display-none"};

class SnifferAdBlockerTest : public ::testing::Test {
protected:
  // Each call reads the same stored defaults afresh, as a restart of the program would.
  std::unique_ptr<SnifferAdBlocker> makeBlocker() {
    return std::make_unique<SnifferAdBlocker>(defaults, compiler, scheduler);
  }

  // The order matters: the defaults file lies in the directory, so the directory has to be built
  // first and removed last.
  TemporaryDirectory directory;
  UserDefaults defaults{directory / "defaults.json"};
  ScriptedCompiler compiler;
  ManualScheduler scheduler;
};

}  // namespace

TEST_F(SnifferAdBlockerTest, AddedDomainsAreBareLowerCaseHostsAtTheFront) {
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"  HTTPS://WWW.Ads.Example.COM/banner?x=1 ", "ads.example.com"},
      {"www.ads.example.com", nullptr},  // the same host again
      {"tracker.example/path/more", "tracker.example"},
      {"http://pop.example", "pop.example"},
      {"cdn.example:8080", "cdn.example:8080"},
      {"ÇAĞ.example", "çağ.example"},
      {"https://bücher.example/", "xn--bcher-kva.example"},
      {".", "."},
      {"localhost", nullptr},
      {"www.", nullptr},
      {"http://", nullptr},
      {"   ", nullptr},
  };
  auto blocker = makeBlocker();
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(blocker->addDomain(c.typed), c.stored != nullptr);
    if (c.stored) expected.insert(expected.begin(), c.stored);
    EXPECT_EQ(blocker->blockedDomains.get(), expected);
  }
  // A second defaults object reads the file again, which shows that the domains reached the disk
  // and not just memory.
  EXPECT_EQ(UserDefaults(directory / "defaults.json").stringArray(SnifferAdBlocker::userDomainsKey), expected);

  blocker->removeDomain("pop.example");
  std::erase(expected, "pop.example");
  EXPECT_EQ(blocker->blockedDomains.get(), expected);
  blocker->removeAllDomains();
  EXPECT_TRUE(blocker->blockedDomains->empty());
  EXPECT_EQ(defaults.stringArray(SnifferAdBlocker::userDomainsKey), std::vector<std::string>{});
}

TEST_F(SnifferAdBlockerTest, StoredSettingsAreReadAsStoredAndOfTheWrongTypeStartOnAndEmpty) {
  // The text "false" is not a boolean, so it doesn't switch the blocker off; a lone string is
  // likewise not taken as a list of one.
  defaults.setString(SnifferAdBlocker::enabledKey, "false");
  defaults.setString(SnifferAdBlocker::userDomainsKey, "ads.example");
  EXPECT_TRUE(makeBlocker()->isEnabled.get());
  EXPECT_TRUE(makeBlocker()->blockedDomains->empty());

  defaults.setBoolean(SnifferAdBlocker::enabledKey, false);
  // Values of the right type come back untouched: case, blanks and duplicates survive, because the
  // cleaning is done when a domain is added and not when it is loaded.
  defaults.setStringArray(SnifferAdBlocker::userDomainsKey, {"WWW.Ads.Example", "", "ads.example", "ads.example"});
  auto blocker = makeBlocker();
  EXPECT_FALSE(blocker->isEnabled.get());
  EXPECT_EQ(blocker->blockedDomains.get(),
            (std::vector<std::string>{"WWW.Ads.Example", "", "ads.example", "ads.example"}));
}

TEST_F(SnifferAdBlockerTest, TheRuleListHasOneLiteralRuleForEachDomainThenPathsMediaAndElementHiding) {
  EXPECT_EQ(patternsOf(AdBlockRuleList::json({})), pathAndMediaRules);
  EXPECT_EQ(patternsOf(AdBlockRuleList::json({"", " \n\t"})), pathAndMediaRules);

  // Seven entries give four rules. Those with an inner space, a control character or invalid UTF-8
  // are dropped one by one without spoiling the rest. Characters special to a regular expression
  // are escaped, so "a*b" matches a literal star, and a non-ASCII host is written in its ASCII
  // form.
  std::vector<std::string> expected{
      ".*ads\\.example.* block",
      ".*a\\*b\\+c\\?d\\^e\\$f\\(g\\)h\\[i\\]j\\{k\\}l\\|m\\\\n:8080.* block",
      ".*xn--bcher-kva\\.example.* block",
      ".*\\..* block",
  };
  expected.insert(expected.end(), pathAndMediaRules.begin(), pathAndMediaRules.end());
  const std::string json = AdBlockRuleList::json(
      {" ads.example ", "a*b+c?d^e$f(g)h[i]j{k}l|m\\n:8080", "bücher.example", "two words.example", "bad\x01.example",
       "\xFF\xFE.example", "."});
  EXPECT_EQ(patternsOf(json), expected);

  const auto rules = nlohmann::json::parse(json);
  // The fixed length catches an accidental edit of the selector, which the comparison below can't,
  // as it uses the same constant.
  EXPECT_EQ(rules.back().at("action").at("selector").get<std::string>().size(), 398u);
  EXPECT_EQ(rules.back().at("action").at("selector"), AdBlockRuleList::hiddenElements);
  EXPECT_EQ(AdBlockRuleList::identifier, std::string("NUVAdBlocker"));
}

TEST_F(SnifferAdBlockerTest, TheNavigationPredicatesFollowTheSettingsAndTheirLists) {
  auto blocker = makeBlocker();
  blocker->addDomain("ads.example");
  const auto url = [](const char* text) { return *Url::parse(text); };

  struct AdCase {
    const char* address;
    bool isAd;
  };
  // A blocked domain counts anywhere in the address, even in a query, and case is ignored. Media
  // endings win over it, so a stream on a blocked host still loads. "/pagead/" is enough by
  // itself, while "/ads/" needs more: "banner.gif" below it matches and "other" doesn't.
  const AdCase adCases[] = {
      {"https://ads.example/page", true},
      {"https://sub.ads.example/", true},
      {"https://site.example/?from=ads.example", true},
      {"https://ADS.EXAMPLE/x", true},
      {"https://ads.example/live.m3u8", false},
      {"https://ads.example/clip.MP4", false},
      {"https://cdn.tsunami.example/", false},
      {"https://ads.example/seg.m4s", false},
      {"https://site.example/pagead/x", true},
      {"https://site.example/ads/banner.gif", true},
      {"https://site.example/ads/other", false},
      {"https://site.example/", false},
  };
  for (const auto& c : adCases) EXPECT_EQ(blocker->isAdOrPopupURL(url(c.address)), c.isAd) << c.address;

  struct RedirectCase {
    const char* source;
    const char* address;
    bool suspicious;
  };
  // Only a move to another site can be suspicious, so hosts that share their last two labels pass
  // even with "ref=". Parameter names match as parts of the text: "xref=1" contains "ref=". In the
  // path "/track/" counts but a final "/backtrack" doesn't. An empty source or a file address
  // gives false.
  const RedirectCase redirectCases[] = {
      {"site.example", "https://other.example/?xref=1", true},
      {"site.example", "https://other.example/?Tag=5", true},
      {"site.example", "https://other.example/?q=1", false},
      {"site.example", "https://megagateway.example/", true},
      {"site.example", "https://backtracker.example/", true},
      {"site.example", "https://other.example/track/x", true},
      {"site.example", "https://other.example/x/backtrack", false},
      {"site.example", "https://ads.example/", true},
      {"site.example", "https://www.site.example/?ref=1", false},
      {"a.site.example", "https://b.site.example/?ref=1", false},
      {"", "https://other.example/?ref=1", false},
      {"site.example", "file:///tmp/x?ref=1", false},
  };
  for (const auto& c : redirectCases) {
    EXPECT_EQ(blocker->isSuspiciousCrossDomainRedirect(c.source, url(c.address)), c.suspicious) << c.address;
  }

  // Switched off, both predicates have to answer false even for the addresses that matched above.
  blocker->setEnabled(false);
  for (const auto& c : adCases) EXPECT_FALSE(blocker->isAdOrPopupURL(url(c.address))) << c.address;
  for (const auto& c : redirectCases) {
    EXPECT_FALSE(blocker->isSuspiciousCrossDomainRedirect(c.source, url(c.address))) << c.address;
  }
}

TEST_F(SnifferAdBlockerTest, SameOrSubdomainMatchesSuffixesOrTheLastTwoLabels) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Blanks around a name and its case are ignored. "a.co.uk" and "b.co.uk" count as the same
  // because the comparison takes the last two labels and knows no public suffixes. An empty name
  // matches only another empty one, and a single label such as "example" matches as a suffix.
  const Case cases[] = {
      {"video.site.example", "site.example", true},
      {"site.example", "video.site.example", true},
      {" Site.Example ", "site.example\n", true},
      {"a.co.uk", "b.co.uk", true},
      {"a.site.example", "b.site.example", true},
      {"site.example", "other.example", false},
      {"localhost", "localhost", true},
      {"localhost", "otherhost", false},
      {"", "", true},
      {"", "site.example", false},
      {"example", "site.example", true},
      {"..example..", "site..example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SnifferAdBlocker::isSameOrSubdomain(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(SnifferAdBlockerTest, AChangeDuringACompileIsCompiledOnceMoreWhenItEnds) {
  auto blocker = makeBlocker();
  auto view = std::make_shared<FakeWebView>("https://site.example/");
  blocker->registerAndApply(view);
  ASSERT_EQ(compiler.requests.size(), 1u);
  EXPECT_EQ(compiler.requests[0].identifier, "NUVAdBlocker");

  // Both changes fall into the running compile. They don't start compiles of their own but
  // together cause one more after it.
  blocker->addDomain("one.example");
  blocker->addDomain("two.example");
  EXPECT_EQ(compiler.requests.size(), 1u);

  const auto first = compiler.succeed(0);
  EXPECT_EQ(view->attached, nullptr);  // only on the next turn
  // The completion only schedules the result; the view gets its list when this turn runs. The
  // first list is applied although it is already out of date, so the view isn't left without rules
  // during the second compile.
  scheduler.runPending();
  EXPECT_EQ(view->attached, first);
  ASSERT_EQ(compiler.requests.size(), 2u);
  // The filter escapes the dot with one backslash and JSON doubles it, so the raw text holds two,
  // written as four in this literal.
  EXPECT_NE(compiler.requests[1].json.find("two\\\\.example"), std::string::npos);
  EXPECT_NE(compiler.requests[1].json.find("one\\\\.example"), std::string::npos);

  const auto second = compiler.succeed(1);
  scheduler.runPending();
  EXPECT_EQ(view->attached, second);
  EXPECT_EQ(blocker->compiledRuleList(), second);
  // Still two: the pending change was used up, so the end of a compile doesn't start another
  // without a new reason.
  EXPECT_EQ(compiler.requests.size(), 2u);

  // A failed compile keeps the last good list where it is.
  blocker->removeAllDomains();
  compiler.fail(2);
  scheduler.runPending();
  EXPECT_EQ(view->attached, second);
  EXPECT_EQ(blocker->compiledRuleList(), second);
  // A failure isn't retried by itself; the next compile waits for another change.
  EXPECT_EQ(compiler.requests.size(), 3u);
}

TEST_F(SnifferAdBlockerTest, SwitchingSwapsListsSetsTheFlagAndReloadsOnlyViewsShowingAPage) {
  auto blocker = makeBlocker();
  // Answers the compile requested on construction, so a list is ready before the first view
  // registers and each registration can attach it at once.
  const auto list = compiler.succeed(0);
  scheduler.runPending();
  auto page = std::make_shared<FakeWebView>("https://site.example/");
  auto blank = std::make_shared<FakeWebView>("about:blank");
  auto empty = std::make_shared<FakeWebView>();
  // The page is registered twice on purpose. Each registration removes the old lists before adding
  // the current one, so they don't pile up, and the view is still held once, as the single run of
  // events further down shows.
  for (const auto& view : {page, blank, empty, page}) blocker->registerAndApply(view);
  EXPECT_EQ(page->events, (std::vector<std::string>{"remove lists", "add list", "remove lists", "add list"}));
  for (const auto& view : {page, blank, empty}) view->events.clear();

  // Setting the value it already has must do nothing, or a page would reload for no reason.
  blocker->setEnabled(true);
  EXPECT_TRUE(page->events.empty());

  blocker->setEnabled(false);
  EXPECT_EQ(defaults.boolean(SnifferAdBlocker::enabledKey), false);
  // The flag of the documents to come is swapped before the reload starts one.
  EXPECT_EQ(page->events, (std::vector<std::string>{"remove lists", "flag off", "window.__nuvAdBlockerEnabled = false;",
                                                    "reload"}));
  EXPECT_EQ(blank->events,
            (std::vector<std::string>{"remove lists", "flag off", "window.__nuvAdBlockerEnabled = false;"}));
  // A view without an address is treated like a blank page: it gets the new flag, but there is
  // nothing to reload.
  EXPECT_EQ(empty->events, blank->events);

  // While off, a list change reloads nothing.
  for (const auto& view : {page, blank, empty}) view->events.clear();
  blocker->addDomain("ads.example");
  EXPECT_TRUE(page->events.empty());

  blocker->setEnabled(true);
  EXPECT_EQ(page->events,
            (std::vector<std::string>{"remove lists", "add list", "flag on", "window.__nuvAdBlockerEnabled = true;",
                                      "reload"}));
  // No later compile is answered in this test, so the list put back is the last good one, without
  // a wait for new rules.
  EXPECT_EQ(page->attached, list);

  // The save step reloads every view that shows anything, blank pages too.
  for (const auto& view : {page, blank, empty}) view->events.clear();
  // No list is swapped here, as the new compile is still unanswered; only the reload shows. The
  // view without an address is again left out.
  blocker->removeDomain("ads.example");
  EXPECT_EQ(page->events, std::vector<std::string>{"reload"});
  EXPECT_EQ(blank->events, std::vector<std::string>{"reload"});
  EXPECT_TRUE(empty->events.empty());
}

TEST_F(SnifferAdBlockerTest, ViewsAreHeldWeaklyAndAnUnregisteredViewIsLeftAlone) {
  auto blocker = makeBlocker();
  auto kept = std::make_shared<FakeWebView>("https://site.example/");
  auto gone = std::make_shared<FakeWebView>("https://site.example/");
  auto left = std::make_shared<FakeWebView>("https://site.example/");
  for (const auto& view : {kept, gone, left}) blocker->registerAndApply(view);
  // The loop's copies are gone once it ends, so this test holds the only strong pointer. If the
  // blocker kept one too, the weak pointer wouldn't expire.
  const std::weak_ptr<FakeWebView> watch = gone;
  gone.reset();
  EXPECT_TRUE(watch.expired());
  blocker->unregister(*left);
  left->events.clear();
  kept->events.clear();

  // The answer arrives with one view destroyed and one unregistered, so the blocker has to skip
  // the dead entry and still reach the one that is left.
  compiler.succeed(0);
  scheduler.runPending();
  EXPECT_EQ(kept->events, (std::vector<std::string>{"remove lists", "add list"}));
  EXPECT_TRUE(left->events.empty());
}

TEST_F(SnifferAdBlockerTest, ACompileAnsweredAfterTheBlockerIsGoneTouchesNothing) {
  auto blocker = makeBlocker();
  // The compiler still holds the completion, so the callback outlives the blocker and must not use
  // it, either when answered or on the later turn. The test passes by getting to its end without a
  // crash.
  blocker.reset();
  compiler.succeed(0);
  scheduler.runPending();
  SUCCEED();
}
