#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "V3E8Vadazoz/engine/SnifferManager.h"
#include "V3E8Vadazoz/engine/SnifferProxyManager.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "platform/UserDefaults.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedSaveFileChooser.h"
#include "support/ScriptedProxyServices.h"
#include "support/TemporaryDirectory.h"

// A web engine's store that compiles every list at once.
class InstantCompiler final : public ContentRuleListCompiler {
public:
  // Completes before returning, with an empty rule list, so a test need not wait for compilation;
  // `compiles` tells how often it was asked.
  void compile(const std::string&, const std::string&, Completion completion) override {
    ++compiles;
    completion(std::make_shared<ContentRuleList>());
  }
  int compiles = 0;
};

// A tab's visits go to the store's history.
class StoreVisits final : public SnifferVisitRecorder {
public:
  explicit StoreVisits(SnifferSavedWebsiteStore& store) : store_(store) {}
  void recordVisit(const std::string& urlString, const std::optional<std::string>& title) override {
    store_.recordVisit(urlString, title);
  }

private:
  SnifferSavedWebsiteStore& store_;
};

// The finder's shared models with settings of their own, on a manual clock.
struct FinderModels {
  ~FinderModels() { writes.drain(); }

  // Built on first use, so tests without a proxy never start one. Whatever its construction queued
  // is run before the caller gets it.
  SnifferProxyManager& proxy() {
    if (!proxyManager) {
      proxyManager = std::make_unique<SnifferProxyManager>(defaults, passwords, target, scheduler);
      scheduler.runPending();
    }
    return *proxyManager;
  }

  // Members are built from those above them, so this order has to stay.
  TemporaryDirectory directory;
  UserDefaults defaults{directory / "defaults.json"};
  ManualScheduler scheduler;
  InstantCompiler compiler;
  SnifferAdBlocker adBlocker{defaults, compiler, scheduler};
  ScriptedPasswordStore passwords;
  RecordingTarget target;
  std::unique_ptr<SnifferProxyManager> proxyManager;
  SerialQueue writes{scheduler};
  SnifferSavedWebsiteStore websites{defaults, writes, scheduler};
  StoreVisits visits{websites};
  ScriptedFileChooser openPanel{scheduler};
  ScriptedSaveFileChooser savePanel{scheduler};
  // Two tabs' browser state.
  SnifferManager firstTab{{scheduler, visits}};
  SnifferManager secondTab{{scheduler, visits}};
};
