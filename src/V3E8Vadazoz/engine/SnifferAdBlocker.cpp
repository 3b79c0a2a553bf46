/*
 * Keeps the blocked domains, the rule list compiled from them and the registered web views in
 * step, and judges addresses for the navigation policy. A change is published and saved first,
 * then the rules are compiled, and compileFinished hands the new list to the live views. The
 * compile flags allow one compile at a time and remember that another is due. The address checks
 * don't use the compiled list: they search lower-cased text for the domains and the fixed pieces
 * below, so they work before the first compile ends.
 */
#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"

#include <algorithm>

#include "V3E8Vadazoz/engine/AdBlockRuleList.h"
#include "V3E8Vadazoz/engine/FinderText.h"
#include "platform/Text.h"

namespace {

// Pieces of an address that mean a media request, which is never an ad.
constexpr std::string_view mediaMarkers[] = {".m3u8", ".mp4", ".ts", ".m4s"};

// The navigation policy's path pieces: the compiled list's six and one more.
constexpr std::string_view blockedPathPatterns[] = {"/adservice/", "/pagead/",   "/adsystem/", "/popunder",
                                                    "/onclickads", "/adserver/", "/ads/banner"};

// Kept in lower case, because the query is lowered before the search.
constexpr std::string_view queryMarkers[] = {"aff=",        "ref=", "clickid=", "click_id=", "subid=",
                                             "utm_source=", "tag=", "bid=",     "ad_id=",    "zoneid="};

constexpr std::string_view trafficWords[] = {"traffic",   "onclick",     "popunder", "popads",    "adserver",
                                             "adnetwork", "track",       "redirect", "syndication", "revenue",
                                             "partner",   "affiliate",   "gate",     "smartlink", "campaign"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string lowerHost(const Url& url) { return FinderText::lowercased(url.host().value_or("")); }

// Splits a host at its dots and skips empty pieces, so "a.example." gives "a" and "example". The
// pieces are views into `host`, whose text must outlive them.
std::vector<std::string_view> labels(std::string_view host) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Without a further dot, `dot` becomes the size and `start` ends one past it, which stops the
  // loop.
  while (start <= host.size()) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    if (dot > start) pieces.push_back(host.substr(start, dot - start));
    start = dot + 1;
  }
  return pieces;
}

}  // namespace

SnifferAdBlocker::SnifferAdBlocker(UserDefaults& defaults, ContentRuleListCompiler& compiler, Scheduler& scheduler)
    : ObservableObject(scheduler),
      isEnabled(*this, defaults.boolean(enabledKey).value_or(true)),
      blockedDomains(*this, defaults.stringArray(userDomainsKey).value_or(std::vector<std::string>{})),
      defaults_(defaults),
      compiler_(compiler) {
  compileRules();
}

// Ends the tokens held by compile callbacks, so a late answer returns before it touches the
// destroyed object.
SnifferAdBlocker::~SnifferAdBlocker() { lifetime_.end(); }

std::string SnifferAdBlocker::pageFlagScript(bool enabled) {
  return std::string("window.__nuvAdBlockerEnabled = ") + (enabled ? "true" : "false") + ";";
}

void SnifferAdBlocker::compileRules() {
  if (isCompiling_) return;
  // Stays set until compileFinished runs, so calls made in between return at once.
  isCompiling_ = true;
  const std::string json = AdBlockRuleList::json(blockedDomains.get());
  compiler_.compile(AdBlockRuleList::identifier, json,
                    [this, token = lifetime_.token()](std::shared_ptr<const ContentRuleList> list) {
                      // Checked here and again in the posted task, since the blocker may be
                      // destroyed between the two.
                      if (!token) return;
                      scheduler().post([this, token, list = std::move(list)]() mutable {
                        if (token) compileFinished(std::move(list));
                      });
                    });
}

void SnifferAdBlocker::compileFinished(std::shared_ptr<const ContentRuleList> list) {
  // Cleared before the pending check, or the compileRules call below would return without
  // starting.
  isCompiling_ = false;
  // A failed compile gives null and leaves the earlier list in use and attached.
  if (list) {
    compiledRuleList_ = std::move(list);
    if (isEnabled.get()) {
      for (const auto& view : views_.liveViews()) {
        view->removeAllContentRuleLists();
        view->addContentRuleList(compiledRuleList_);
      }
    }
  }
  // Several changes during one compile share this flag, so three edits lead to one further compile
  // with the latest domains.
  if (recompilePending_) {
    recompilePending_ = false;
    compileRules();
  }
}

void SnifferAdBlocker::applyCurrentState(RegisteredWebView& view) {
  // Cleared first, so applying the state again never attaches a second list, and a view is left
  // with none while blocking is off.
  view.removeAllContentRuleLists();
  if (!isEnabled.get()) return;
  if (compiledRuleList_) {
    view.addContentRuleList(compiledRuleList_);
  } else {
    // Nothing is attached yet; compileFinished does it for the registered views.
    compileRules();
  }
}

void SnifferAdBlocker::registerAndApply(const std::shared_ptr<RegisteredWebView>& view) {
  // Listed before the state is applied, so a compile started there finds this view when it ends.
  views_.add(view);
  applyCurrentState(*view);
}

void SnifferAdBlocker::unregister(const RegisteredWebView& view) { views_.remove(view); }

void SnifferAdBlocker::setEnabled(bool enabled) {
  if (enabled == isEnabled.get()) return;
  isEnabled.set(enabled);
  defaults_.setBoolean(enabledKey, enabled);
  const std::string flag = pageFlagScript(enabled);
  for (const auto& view : views_.liveViews()) {
    view->removeAllContentRuleLists();
    if (enabled) {
      if (compiledRuleList_) {
        view->addContentRuleList(compiledRuleList_);
      } else {
        // Reached once per view, but after the first call the running compile turns the others
        // into no-ops.
        compileRules();
      }
    }
    // Lists and flag are changed before the reload, so that the reloaded page starts under the new
    // setting.
    view->setAdBlockerFlag(enabled);
    view->evaluateScript(flag);
    const auto address = view->currentAddress();
    if (address && *address != "about:blank") view->reload();
  }
}

std::optional<std::string> SnifferAdBlocker::normalizedDomain(std::string_view text) {
  const std::string typed = FinderText::lowercased(Text::trimmedWhitespaceAndNewlines(text));
  std::string candidate;
  if (const auto url = Url::parse(typed); url && url->host()) {
    candidate = *url->host();
  } else {
    candidate = typed;
    for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
      for (auto at = candidate.find(scheme); at != std::string::npos; at = candidate.find(scheme)) {
        candidate.erase(at, scheme.size());
      }
    }
    if (const auto slash = candidate.find('/'); slash != std::string::npos) candidate.resize(slash);
  }
  if (candidate.starts_with("www.")) candidate.erase(0, 4);
  // A name without a dot, such as "localhost", is refused; as a substring it would match far too
  // many addresses.
  if (candidate.empty() || candidate.find('.') == std::string::npos) return std::nullopt;
  return candidate;
}

bool SnifferAdBlocker::addDomain(std::string_view text) {
  auto domain = normalizedDomain(text);
  if (!domain) return false;
  const auto& listed = blockedDomains.get();
  if (std::find(listed.begin(), listed.end(), *domain) != listed.end()) return false;
  // Built as a separate list because `listed` refers to the published value, which must stay
  // intact until it has been copied.
  std::vector<std::string> domains;
  domains.reserve(listed.size() + 1);
  domains.push_back(std::move(*domain));
  domains.insert(domains.end(), listed.begin(), listed.end());
  blockedDomains.set(std::move(domains));
  saveAndRecompile();
  return true;
}

void SnifferAdBlocker::removeDomain(const std::string& domain) {
  std::vector<std::string> domains = blockedDomains.get();
  std::erase(domains, domain);
  blockedDomains.set(std::move(domains));
  saveAndRecompile();
}

void SnifferAdBlocker::removeAllDomains() {
  blockedDomains.set({});
  saveAndRecompile();
}

void SnifferAdBlocker::saveAndRecompile() {
  defaults_.setStringArray(userDomainsKey, blockedDomains.get());
  // The running compile took its JSON before this change, so its result will lack it.
  if (isCompiling_) {
    recompilePending_ = true;
  } else {
    compileRules();
  }
  if (!isEnabled.get()) return;
  // The new list reaches the views when its compile ends, without a second
  // reload.
  for (const auto& view : views_.liveViews()) {
    if (view->currentAddress()) view->reload();
  }
}

bool SnifferAdBlocker::isAdOrPopupURL(const Url& url) const {
  if (!isEnabled.get()) return false;
  const std::string address = FinderText::lowercased(url.absoluteString());
  for (const auto marker : mediaMarkers) {
    // Tested before the domains, so a media address passes even when its host is listed.
    if (contains(address, marker)) return false;
  }
  const std::string host = lowerHost(url);
  for (const auto& domain : blockedDomains.get()) {
    // A stored empty entry names no site; it must not block every address.
    if (domain.empty()) continue;
    // A substring match: "ads.example" also covers "cdn.ads.example" and an address that carries
    // the name in its path or query.
    if (contains(host, domain) || contains(address, domain)) return true;
  }
  return std::any_of(std::begin(blockedPathPatterns), std::end(blockedPathPatterns),
                     [&](std::string_view piece) { return contains(address, piece); });
}

bool SnifferAdBlocker::isSuspiciousCrossDomainRedirect(std::string_view source, const Url& url) const {
  if (!isEnabled.get()) return false;
  const std::string target = lowerHost(url);
  if (target.empty() || source.empty()) return false;
  // Moves within one site end here, before any marker is looked for.
  if (isSameOrSubdomain(source, target)) return false;
  if (isAdOrPopupURL(url)) return true;
  const std::string query = FinderText::lowercased(url.encodedQuery().value_or(""));
  for (const auto marker : queryMarkers) {
    if (contains(query, marker)) return true;
  }
  const std::string address = FinderText::lowercased(url.absoluteString());
  for (const auto word : trafficWords) {
    // In the host a word counts anywhere, in the address only right after a "/": "/tracker"
    // matches "track", "/soundtrack" does not.
    if (contains(target, word) || contains(address, std::string("/").append(word))) return true;
  }
  return false;
}

bool SnifferAdBlocker::isSameOrSubdomain(std::string_view a, std::string_view b) {
  const std::string first = FinderText::lowercased(Text::trimmedWhitespaceAndNewlines(a));
  const std::string second = FinderText::lowercased(Text::trimmedWhitespaceAndNewlines(b));
  // Two empty hosts count as equal, so callers that need real hosts check for empty ones first.
  if (first == second) return true;
  if (first.empty() || second.empty()) return false;
  // The added dot keeps "notsite.example" from counting as a subdomain of "site.example".
  if (first.ends_with("." + second) || second.ends_with("." + first)) return true;
  const auto firstLabels = labels(first);
  const auto secondLabels = labels(second);
  if (firstLabels.size() < 2 || secondLabels.size() < 2) return false;
  const auto lastTwo = [](const std::vector<std::string_view>& pieces) {
    return std::string(pieces[pieces.size() - 2]).append(".").append(pieces.back());
  };
  // Siblings meet here: "a.site.example" and "b.site.example" both reduce to "site.example".
  return lastTwo(firstLabels) == lastTwo(secondLabels);
}
