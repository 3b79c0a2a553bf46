/*
 * Stands in for a real web view and logs each command as one string in a shared event list, so a
 * test can compare both the commands and their order. Scripts are logged as their own source text.
 * The address is whatever the test set, and reloading leaves it unchanged.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/RegisteredWebView.h"

// A web view that records what is done to it, in order.
class FakeWebView final : public RegisteredWebView {
public:
  explicit FakeWebView(std::optional<std::string> address = std::nullopt) : address(std::move(address)) {}

  std::optional<std::string> currentAddress() const override { return address; }
  void reload() override { events.push_back("reload"); }
  void removeAllContentRuleLists() override {
    events.push_back("remove lists");
    attached = nullptr;
  }
  void addContentRuleList(const std::shared_ptr<const ContentRuleList>& list) override {
    events.push_back("add list");
    attached = list;
  }
  void evaluateScript(const std::string& script) override { events.push_back(script); }
  void setAdBlockerFlag(bool enabled) override { events.push_back(enabled ? "flag on" : "flag off"); }

  std::optional<std::string> address;
  std::vector<std::string> events;
  // The list added last, or null after a removal; adding a second list replaces the first here,
  // while the events still show both calls.
  std::shared_ptr<const ContentRuleList> attached;
};
