/*
 * Wraps the module's web view in a GTK box and guards the calls to it. The constructor gets the
 * factory, builds the document-start scripts and puts the engine's widget in the box; loads,
 * history moves and scripts are then forwarded until takeDown() sets takenDown_. Address, title
 * and history state can still be read after that. Script results pass through a lifetime token, so
 * they are dropped once the box is being destroyed.
 */
#include "toolkit/FinderWebView.h"

#include <vector>

#include "platform/TextTemplate.h"
#include "toolkit/FinderWebEngine.h"
#include "toolkit/LoadableModule.h"
#include "toolkit/ToolkitResources.h"

namespace {

constexpr const char* applicationName = "NUVV3E8Vadazoz";
constexpr const char* applicationVersion = "1.0";

// The module's entry point, looked up once (on any thread); null when the
// module cannot be loaded.
WebEngine::CreateFinderView viewFactory() {
  static const auto factory = reinterpret_cast<WebEngine::CreateFinderView>(
      LoadableModule::symbol("velmora-webengine.so", WebEngine::createFinderViewSymbol));
  return factory;
}

// The script texts, read from the resources once per process at first use and shared by all views.
// The flag is a template, filled in anew for each list of scripts.
struct PageScripts {
  std::string detection = ToolkitResources::text("/org/velmora/Velmora/scripts/finder-detection.js");
  std::string flag = ToolkitResources::text("/org/velmora/Velmora/scripts/finder-ad-blocker-flag.js");
  std::string popupGuard = ToolkitResources::text("/org/velmora/Velmora/scripts/finder-popup-guard.js");
  std::string pauseRelay = ToolkitResources::text("/org/velmora/Velmora/scripts/finder-pause-relay.js");
};

const PageScripts& pageScripts() {
  static const PageScripts scripts;
  return scripts;
}

// In this order: the guard reads the flag, which must be set first.
std::vector<std::string> documentStartScripts(bool adBlockerEnabled) {
  const auto& scripts = pageScripts();
  return {scripts.detection, FinderWebView::adBlockerFlagScript(adBlockerEnabled), scripts.popupGuard,
          scripts.pauseRelay};
}

}  // namespace

std::string FinderWebView::adBlockerFlagScript(bool enabled) {
  return fillTemplate(pageScripts().flag, {{"ENABLED", enabled ? "true" : "false"}});
}

void FinderWebView::prepareEngine(Scheduler& scheduler, std::function<void()> ready) {
  // The returned factory is dropped: the call is made to fill the static in viewFactory(). C++
  // lets one thread initialise it, so a view made meanwhile on the main loop waits for that load
  // instead of starting a second.
  scheduler.runInBackground([] { viewFactory(); }, [ready = std::move(ready)] {
    if (ready) ready();
  });
}

FinderWebView::FinderWebView(FinderWebViewDelegate& delegate, bool adBlockerEnabled) {
  set_hexpand(true);
  set_vexpand(true);
  const auto create = viewFactory();
  // view_ stays null from here on, which is why the other methods test it first.
  if (!create) return;
  const WebEngine::FinderViewSettings settings{applicationName, applicationVersion, messageHandlerName,
                                               documentStartScripts(adBlockerEnabled)};
  view_.reset(create(settings, delegate));
  gtk_box_append(gobj(), view_->widget());
}

FinderWebView::~FinderWebView() {
  // Ended before the engine view is taken down, so a script completion arriving from then on finds
  // its token dead and is dropped.
  lifetime_.end();
  takeDown();
  // The widget leaves the box while the engine view still exists; view_ itself is freed after this
  // body.
  if (view_) gtk_box_remove(gobj(), view_->widget());
}

void FinderWebView::takeDown() {
  if (takenDown_) return;
  // Set before the engine is called, so a second or nested call returns above and the engine's
  // once-only takeDown() is not repeated.
  takenDown_ = true;
  if (view_) view_->takeDown();
}

void FinderWebView::loadRequest(const std::string& address) {
  if (view_ && !takenDown_) view_->loadRequest(address);
}

void FinderWebView::loadBlank() {
  if (view_ && !takenDown_) view_->loadBlank();
}

void FinderWebView::stopLoading() {
  if (view_) view_->stopLoading();
}

void FinderWebView::reload() {
  if (view_ && !takenDown_) view_->reload();
}

void FinderWebView::goBack() {
  if (view_ && !takenDown_) view_->goBack();
}

void FinderWebView::goForward() {
  if (view_ && !takenDown_) view_->goForward();
}

bool FinderWebView::canGoBack() const { return view_ && view_->canGoBack(); }

bool FinderWebView::canGoForward() const { return view_ && view_->canGoForward(); }

std::string FinderWebView::address() const { return view_ ? view_->address() : std::string(); }

std::string FinderWebView::title() const { return view_ ? view_->title() : std::string(); }

void FinderWebView::runScript(const std::string& script) {
  if (view_ && !takenDown_) view_->runScript(script);
}

void FinderWebView::evaluateScript(const std::string& script, ScriptCompletion completion) {
  auto token = lifetime_.token();
  if (!view_ || takenDown_) {
    // Answered on a later turn, as WebKit would.
    Scheduler::main().post([token, completion = std::move(completion)] {
      if (token && completion) completion(std::optional<std::string>());
    });
    return;
  }
  view_->evaluateScript(script, [token, completion = std::move(completion)](std::optional<std::string> result) {
    if (token && completion) completion(std::move(result));
  });
}

void FinderWebView::setAdBlockerFlag(bool enabled) {
  // The engine replaces the whole list, so all four scripts are handed over again though only the
  // flag differs. The document now shown keeps the flag it started with.
  if (view_ && !takenDown_) view_->replaceDocumentStartScripts(documentStartScripts(enabled));
}
