/*
 * Passes the engine's calls on to the tab's web view, turning URLs into text on the way out and an
 * empty address into none on the way back. Rule lists take another path: they go to the web
 * services, in a call that names neither the view nor the list.
 */
#include "V3E8Vadazoz/ui/SnifferTabPage.h"

#include "V3E8Vadazoz/ui/SnifferWebServices.h"
#include "toolkit/FinderWebView.h"

SnifferTabPage::SnifferTabPage(FinderWebView& view, SnifferWebServices& services)
    : view_(view), services_(services) {}

void SnifferTabPage::loadRequest(const Url& url) { view_.loadRequest(url.absoluteString()); }

void SnifferTabPage::loadEmptyPage() { view_.loadBlank(); }

void SnifferTabPage::stopLoading() { view_.stopLoading(); }

void SnifferTabPage::reload() { view_.reload(); }

void SnifferTabPage::goBack() { view_.goBack(); }

void SnifferTabPage::goForward() { view_.goForward(); }

bool SnifferTabPage::canGoBack() const { return view_.canGoBack(); }

bool SnifferTabPage::canGoForward() const { return view_.canGoForward(); }

void SnifferTabPage::evaluateScript(const std::string& script) { view_.runScript(script); }

// None has two causes here: the view has no address, or it has one that does not parse.
// currentAddress() still gives the text in the second case.
std::optional<Url> SnifferTabPage::currentUrl() const {
  const std::string address = view_.address();
  if (address.empty()) return std::nullopt;
  return Url::parse(address);
}

std::string SnifferTabPage::title() const { return view_.title(); }

std::optional<std::string> SnifferTabPage::currentAddress() const {
  std::string address = view_.address();
  if (address.empty()) return std::nullopt;
  return address;
}

void SnifferTabPage::removeAllContentRuleLists() { services_.attachRules(false); }

// WebKit attaches the list it compiled last, which is the one handed here.
void SnifferTabPage::addContentRuleList(const std::shared_ptr<const ContentRuleList>&) {
  services_.attachRules(true);
}

void SnifferTabPage::setAdBlockerFlag(bool enabled) { view_.setAdBlockerFlag(enabled); }
