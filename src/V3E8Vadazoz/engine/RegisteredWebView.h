#pragma once

#include <memory>
#include <optional>
#include <string>

#include "V3E8Vadazoz/engine/ContentRuleListCompiler.h"

// What the ad blocker and the proxy do to a finder web view. The web view's
// owner holds it; they keep it only weakly (see WebViewRegistry). Main
// thread only.
class RegisteredWebView {
public:
  virtual ~RegisteredWebView() = default;

  // The address the view shows, absent when it shows nothing.
  virtual std::optional<std::string> currentAddress() const = 0;
  virtual void reload() = 0;
  virtual void removeAllContentRuleLists() = 0;
  virtual void addContentRuleList(const std::shared_ptr<const ContentRuleList>& list) = 0;
  // Runs `script` in the page shown, without waiting for a result.
  virtual void evaluateScript(const std::string& script) = 0;
  // Blocking was switched: documents that start from now on, the reload
  // that follows included, must see `enabled` as the page flag.
  virtual void setAdBlockerFlag(bool enabled) = 0;
};
