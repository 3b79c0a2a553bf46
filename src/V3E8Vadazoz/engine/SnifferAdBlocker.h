#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "V3E8Vadazoz/engine/ContentRuleListCompiler.h"
#include "V3E8Vadazoz/engine/WebViewRegistry.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"

// The finder's ad blocker: whether blocking is on, the user's blocked
// domains, the rule list made of them (compiled through the web engine's
// store and attached to every registered web view while blocking is on), the
// page flag the pop-up guard reads, and the navigation policy's three
// questions. Main thread only.
//
// One compile runs at a time. A change of the domains while one runs is
// compiled once more when it ends, so the attached list always catches up
// with the domains.
class SnifferAdBlocker : public ObservableObject {
public:
  static constexpr const char* enabledKey = "NUVAdBlockerEnabled";
  static constexpr const char* userDomainsKey = "NUVAdBlockerUserDomains";

  // Reads both settings (on, and no domains, when absent or of another type)
  // and starts the first compile.
  SnifferAdBlocker(UserDefaults& defaults, ContentRuleListCompiler& compiler,
                   Scheduler& scheduler = Scheduler::main());
  ~SnifferAdBlocker() override;

  // Changed only through setEnabled; read by the controls.
  Published<bool> isEnabled;
  // Newest first; changed only through the domain operations below.
  Published<std::vector<std::string>> blockedDomains;

  // The last list that compiled, null until one has.
  const std::shared_ptr<const ContentRuleList>& compiledRuleList() const { return compiledRuleList_; }

  // Stores the value, swaps every view's lists, sets the page flag (for the
  // documents to come, then in the page shown) and reloads each view
  // showing a page. Nothing when the value is current.
  void setEnabled(bool enabled);
  // The host typed (or the text without "http://" and "https://" and cut at
  // the first "/"), lower case, without a leading "www.", added at the
  // front; false, changing nothing, when it is empty, holds no "." or is
  // listed already.
  bool addDomain(std::string_view text);
  // Removes every entry equal to `domain`.
  void removeDomain(const std::string& domain);
  void removeAllDomains();

  // Lists the view once and gives it the current rule list.
  void registerAndApply(const std::shared_ptr<RegisteredWebView>& view);
  // Forgets the view; changes nothing on it.
  void unregister(const RegisteredWebView& view);

  // False for every address while blocking is off and for media addresses;
  // else whether the host or the address holds a listed domain, or the
  // address a known ad path.
  bool isAdOrPopupURL(const Url& url) const;
  // A jump from the page's host `source` to another site that is an ad, or
  // carries an affiliate marker or a traffic word. False while off.
  bool isSuspiciousCrossDomainRedirect(std::string_view source, const Url& url) const;
  // Whether one host is the other or under it, or both end in the same two
  // labels.
  static bool isSameOrSubdomain(std::string_view a, std::string_view b);

  // What addDomain would add for `text` before the duplicate check.
  static std::optional<std::string> normalizedDomain(std::string_view text);
  // The one-line page script that tells the pop-up guard whether blocking is on.
  static std::string pageFlagScript(bool enabled);

private:
  // Starts a compile unless one runs.
  void compileRules();
  void compileFinished(std::shared_ptr<const ContentRuleList> list);
  void saveAndRecompile();
  void applyCurrentState(RegisteredWebView& view);

  UserDefaults& defaults_;
  ContentRuleListCompiler& compiler_;
  std::shared_ptr<const ContentRuleList> compiledRuleList_;
  bool isCompiling_ = false;
  // The domains changed while a compile ran.
  bool recompilePending_ = false;
  WebViewRegistry views_;
  Lifetime lifetime_;
};
