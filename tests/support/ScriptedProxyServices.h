#pragma once

#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/ProxyPasswordStore.h"
#include "V3E8Vadazoz/engine/ProxySettingsTarget.h"

// The finder proxy's keyring and network session as tests script them, for
// test binaries that link the finder's engine.

// A keyring that keeps its item in memory and records every call.
class ScriptedPasswordStore final : public ProxyPasswordStore {
public:
  std::optional<std::string> read() override {
    calls.push_back("read");
    return item;
  }
  bool write(const std::string& password) override {
    calls.push_back("write " + password);
    if (refuses) return false;
    item = password;
    return true;
  }
  bool remove() override {
    calls.push_back("remove");
    item.reset();
    return true;
  }

  std::optional<std::string> item;
  bool refuses = false;
  std::vector<std::string> calls;
};

// Records each proxy applied, "system" for none.
class RecordingTarget final : public ProxySettingsTarget {
public:
  void apply(const std::optional<std::string>& proxyUri) override { applied.push_back(proxyUri.value_or("system")); }
  std::vector<std::string> applied;
};
