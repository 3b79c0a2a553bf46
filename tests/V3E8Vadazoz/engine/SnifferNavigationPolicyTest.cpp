/*
 * Runs a table of navigations through `SnifferNavigationPolicy::decide` and checks each answer
 * with ad blocking off and on. One SnifferAdBlocker, with ads.example added, serves all rows and
 * is switched for each. The answer depends on the page's host, the target address and the
 * new-window and link-click flags, so neighbouring rows often differ in just one of them.
 */
#include <gtest/gtest.h>

#include <string>

#include "V3E8Vadazoz/engine/SnifferNavigationPolicy.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

namespace {

// Compiles nothing: the policy never looks at the rule list.
class SilentCompiler final : public ContentRuleListCompiler {
public:
  // Drops the completion without calling it, so the blocker never receives a compiled list.
  void compile(const std::string&, const std::string&, Completion) override {}
};

using SnifferNavigationPolicy::Decision;

}  // namespace

TEST(SnifferNavigationPolicyTest, TheTabAnswersEachNavigationByTheBlockerAndTheSitesInvolved) {
  TemporaryDirectory directory;
  UserDefaults defaults{directory / "defaults.json"};
  SilentCompiler compiler;
  ManualScheduler scheduler;
  SnifferAdBlocker blocker(defaults, compiler, scheduler);
  ASSERT_TRUE(blocker.addDomain("ads.example"));

  struct Case {
    const char* name;
    bool blocking;
    // A bare host, not an address; empty stands for a blank page.
    const char* current;
    const char* url;
    bool newWindow;
    bool linkClick;
    Decision expected;
  };
  // With blocking on, a new window needs both a click and the same site: cdn.site.example passes
  // from site.example, other.example does not. A playlist address is let through even on a blocked
  // domain, and "?aff=" counts only on a click that leaves the site.
  const Case cases[] = {
      // Blocking off: every new window opens here, if it is a web address.
      {"OffNewWindow", false, "site.example", "https://other.example/", true, false, Decision::loadHere},
      {"OffNewWindowScript", false, "site.example", "javascript:alert(1)", true, true, Decision::ignore},
      {"OffNewWindowFile", false, "site.example", "file:///etc/passwd", true, false, Decision::ignore},
      {"OffAd", false, "site.example", "https://ads.example/pagead/x", false, true, Decision::use},
      {"OffCrossSiteJump", false, "site.example", "https://traffic.example/?aff=1", false, true, Decision::use},
      // Blocking on.
      {"Ad", true, "site.example", "https://ads.example/page", false, false, Decision::ignore},
      {"AdPath", true, "site.example", "https://site.example/pagead/x", false, true, Decision::ignore},
      {"AdNewWindow", true, "site.example", "https://www.ads.example/", true, true, Decision::ignore},
      {"MediaOnAdDomain", true, "site.example", "https://ads.example/live.m3u8", false, false, Decision::use},
      {"SameSiteNewWindowClick", true, "site.example", "https://cdn.site.example/next", true, true, Decision::loadHere},
      {"SameSiteNewWindowScript", true, "site.example", "javascript:alert(1)", true, true, Decision::ignore},
      {"SameSiteNewWindowNoClick", true, "site.example", "https://site.example/next", true, false, Decision::ignore},
      {"CrossSiteNewWindowClick", true, "site.example", "https://other.example/", true, true, Decision::ignore},
      {"NewWindowFromBlankPage", true, "", "https://site.example/", true, true, Decision::ignore},
      {"SameSiteClick", true, "www.site.example", "https://site.example/a?aff=1", false, true, Decision::use},
      {"CrossSiteClick", true, "site.example", "https://other.example/watch", false, true, Decision::use},
      {"CrossSiteAffiliateClick", true, "site.example", "https://other.example/?aff=7", false, true, Decision::ignore},
      {"CrossSiteTrafficClick", true, "site.example", "https://smartlink.example/", false, true, Decision::ignore},
      {"CurrentHostCase", true, "SITE.Example", "https://site.example/?aff=1", false, true, Decision::use},
      // A frame's own navigations (embedded players) are never held to the page's site.
      {"CrossSiteFrame", true, "site.example", "https://player.example/embed?ref=1", false, false, Decision::use},
      {"ClickFromBlankPage", true, "", "https://other.example/?aff=1", false, true, Decision::use},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every row, because the blocker keeps the state of the row before.
    blocker.setEnabled(c.blocking);
    const auto url = Url::parse(c.url);
    // Stops the test before the dereference below if a table address does not parse.
    ASSERT_TRUE(url);
    EXPECT_EQ(SnifferNavigationPolicy::decide(blocker, c.current, {*url, c.newWindow, c.linkClick}), c.expected);
  }
}
