#include "toolkit/WebViewHolder.h"

#include <chrono>

#include <glib.h>
#include <gmodule.h>

#include "toolkit/WebEngine.h"

namespace {

constexpr auto loadTimeout = std::chrono::seconds(60);

// The module's entry point, looked up once; null when the module cannot be
// loaded, which is said once.
WebEngine::CreateView viewFactory() {
  static const WebEngine::CreateView factory = [] () -> WebEngine::CreateView {
    GModule* module = g_module_open(VELMORA_WEB_ENGINE_MODULE, G_MODULE_BIND_LOCAL);
    gpointer symbol = nullptr;
    if (!module || !g_module_symbol(module, WebEngine::createViewSymbol, &symbol) || !symbol) {
      g_warning("Web pages cannot be shown: %s", g_module_error());
      return nullptr;
    }
    // WebKit's types and threads stay registered for the process's life.
    g_module_make_resident(module);
    return reinterpret_cast<WebEngine::CreateView>(symbol);
  }();
  return factory;
}

}  // namespace

WebViewHolder::WebViewHolder(const Settings& settings) {
  set_hexpand(true);
  set_vexpand(true);
  const auto create = viewFactory();
  if (!create) return;
  const WebEngine::ViewSettings viewSettings{settings.pageFullScreen == PageFullScreen::allowed,
                                             settings.mediaStart == MediaStart::withoutUserGesture};
  view_.reset(create(viewSettings, [this](WebEngine::LoadEvent event) { loadChanged(event); }));
  gtk_box_append(gobj(), view_->widget());
}

WebViewHolder::~WebViewHolder() {
  lifetime_.end();
  loadTimeout_.cancel();
  if (view_) gtk_box_remove(gobj(), view_->widget());
}

void WebViewHolder::loadHTML(const std::string& html, const std::string& baseAddress) {
  if (view_) view_->loadHTML(html, baseAddress);
}

void WebViewHolder::loadRequest(const Url& url, const Headers& headers) {
  if (view_) view_->loadRequest(url.absoluteString(), headers);
}

void WebViewHolder::stopLoading() {
  loadTimeout_.cancel();
  if (view_) view_->stopLoading();
}

void WebViewHolder::runScript(const std::string& script) {
  if (view_) view_->runScript(script);
}

void WebViewHolder::evaluateScript(const std::string& script, ScriptCompletion completion) {
  auto token = lifetime_.token();
  if (!view_) {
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

bool WebViewHolder::allowsPageFullScreen() const { return view_ && view_->allowsPageFullScreen(); }

void WebViewHolder::loadChanged(WebEngine::LoadEvent event) {
  switch (event) {
    case WebEngine::LoadEvent::started:
      loadTimeout_.start(loadTimeout, [this] { view_->stopLoading(); });
      break;
    case WebEngine::LoadEvent::committed:
      loadTimeout_.cancel();
      break;
    case WebEngine::LoadEvent::finished:
      loadTimeout_.cancel();
      ++finishedLoadCount_;
      loadFinished_.emit();
      break;
  }
}
