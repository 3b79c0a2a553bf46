#pragma once

#include <memory>
#include <optional>
#include <string>

#include "V3E8Vadazoz/engine/RegisteredWebView.h"
#include "V3E8Vadazoz/engine/SnifferWebPage.h"

class FinderWebView;
class SnifferWebServices;

// A finder tab's web view as the engine sees it: the page its manager drives
// and the view the ad blocker and the proxy switch. Owned by the tab through
// a shared pointer, which everyone else holds only weakly. Main thread only;
// the view and the services must outlive it.
class SnifferTabPage final : public SnifferWebPage, public RegisteredWebView {
public:
  SnifferTabPage(FinderWebView& view, SnifferWebServices& services);

  // The page.
  void loadRequest(const Url& url) override;
  void loadEmptyPage() override;
  void stopLoading() override;
  void reload() override;
  void goBack() override;
  void goForward() override;
  bool canGoBack() const override;
  bool canGoForward() const override;
  void evaluateScript(const std::string& script) override;
  // WebKit has no such call: the pause script and its relay into every frame
  // reach the page's media.
  void pauseAllMediaPlayback() override {}
  std::optional<Url> currentUrl() const override;
  std::string title() const override;

  // The view the blocker and the proxy switch.
  std::optional<std::string> currentAddress() const override;
  void removeAllContentRuleLists() override;
  void addContentRuleList(const std::shared_ptr<const ContentRuleList>& list) override;
  void setAdBlockerFlag(bool enabled) override;

private:
  FinderWebView& view_;
  SnifferWebServices& services_;
};
