#pragma once

#include <memory>

#include "V3E8Vadazoz/engine/ContentRuleListCompiler.h"
#include "V3E8Vadazoz/engine/ProxySettingsTarget.h"
#include "V3E8Vadazoz/engine/SecretProxyPasswordStore.h"
#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "V3E8Vadazoz/engine/SnifferProxyManager.h"

// The finder's process-wide ad blocker and proxy, on WebKit: the blocker's
// rule lists compiled by WebKit's content-filter store, the proxy on WebKit's
// default network session, its password in the keyring. Both read the
// settings of UserDefaults::standard().
//
// Made with the first finder tab, never at start-up: the blocker's first
// compile loads WebKit. Never destroyed, because at exit the main loop its
// callbacks need is gone. Main thread only.
class SnifferWebServices {
public:
  static SnifferWebServices& shared();
  // At exit: waits for the proxy's keyring writes, when a tab ever made the
  // services; makes nothing otherwise.
  static void finishPendingWrites();

  SnifferAdBlocker& adBlocker() { return *adBlocker_; }
  SnifferProxyManager& proxy() { return *proxy_; }

  // What a tab's view asks for its content rules. WebKit attaches one list
  // to all registered views or to none; the blocker switches the views one
  // by one, and the last request is what every view has.
  void attachRules(bool attached);

private:
  class Compiler final : public ContentRuleListCompiler {
  public:
    void compile(const std::string& identifier, const std::string& json, Completion completion) override;
  };
  class SessionProxy final : public ProxySettingsTarget {
  public:
    void apply(const std::optional<std::string>& proxyUri) override;
  };

  SnifferWebServices();
  static SnifferWebServices*& instance();

  Compiler compiler_;
  SessionProxy sessionProxy_;
  SecretProxyPasswordStore passwords_;
  std::unique_ptr<SnifferAdBlocker> adBlocker_;
  std::unique_ptr<SnifferProxyManager> proxy_;
  bool rulesAttached_ = false;
};
