/*
 * Passes content-rule calls on to the filter object inside the loadable WebKit module. Each call
 * first asks filters(), which loads the module when first used; without it, registering and
 * attaching do nothing, while compile still answers with an error.
 */
#include "toolkit/FinderContentRules.h"

#include <glib.h>

#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"
#include "toolkit/FinderWebEngine.h"
#include "toolkit/FinderWebView.h"
#include "toolkit/LoadableModule.h"

namespace {

// The module's process-wide filters, looked up once; null when the module
// cannot be loaded.
WebEngine::FinderContentFilters* filters() {
  // The static keeps a null result too, so a module that failed to load is not tried again in this
  // process.
  static WebEngine::FinderContentFilters* const instance = [] {
    const auto get = reinterpret_cast<WebEngine::FinderContentFiltersInstance>(
        LoadableModule::symbol("velmora-webengine.so", WebEngine::finderContentFiltersSymbol));
    return get ? &get() : nullptr;
  }();
  return instance;
}

std::string storeFolder() {
  const GCharPtr folder(g_build_filename(g_get_user_cache_dir(), "velmora", "content-filters", nullptr));
  return folder.get();
}

}  // namespace

FinderContentRules& FinderContentRules::shared() {
  static FinderContentRules rules;
  return rules;
}

void FinderContentRules::compile(const std::string& identifier, const std::string& json,
                                 CompileCompletion completion) {
  auto* engine = filters();
  if (!engine) {
    // Posted rather than called here, so the caller never gets its completion from inside
    // compile().
    Scheduler::main().post([completion = std::move(completion)] {
      if (completion) completion(std::string("The web engine could not be loaded."));
    });
    return;
  }
  engine->compile(storeFolder(), identifier, json, std::move(completion));
}

void FinderContentRules::registerView(FinderWebView& view) {
  auto* engine = filters();
  // view_ is null when the engine made no view. One already taken down is not added, though
  // unregisterView still accepts it.
  if (engine && view.view_ && !view.isTakenDown()) engine->registerView(*view.view_);
}

void FinderContentRules::unregisterView(FinderWebView& view) {
  auto* engine = filters();
  if (engine && view.view_) engine->unregisterView(*view.view_);
}

void FinderContentRules::setAttached(bool attached) {
  if (auto* engine = filters()) engine->setAttached(attached);
}
