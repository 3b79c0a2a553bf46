/*
 * Puts a web view made by a separately loaded module into a box and forwards calls to it. Load
 * events come back from the view, drive the timeout and end in the finished signal. Without a view
 * the forwarding calls do nothing, while a script still gets an answer later.
 */
#include "toolkit/WebViewHolder.h"

#include <chrono>

#include "toolkit/LoadableModule.h"
#include "toolkit/WebEngine.h"

namespace {

constexpr auto loadTimeout = std::chrono::seconds(60);

// The module's entry point, looked up once; null when the module cannot be
// loaded.
WebEngine::CreateView viewFactory() {
  // The static keeps a failure too: once the lookup has given null, later holders get null without
  // another try.
  static const auto factory = reinterpret_cast<WebEngine::CreateView>(
      LoadableModule::symbol("velmora-webengine.so", WebEngine::createViewSymbol));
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
  // Completions still under way hold a token, so ending the lifetime first turns them into no-ops.
  // The widget leaves the box while the view, which owns it, still exists; view_ is destroyed only
  // after this body.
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
      // The token is tested when the task runs, not when it is posted, since the holder may go in
      // between.
      if (token && completion) completion(std::optional<std::string>());
    });
    return;
  }
  view_->evaluateScript(script, [token, completion = std::move(completion)](std::optional<std::string> result) {
    if (token && completion) completion(std::move(result));
  });
}

bool WebViewHolder::allowsPageFullScreen() const { return view_ && view_->allowsPageFullScreen(); }

void WebViewHolder::onBooleanMessage(const std::string& name, std::function<void(bool)> handler) {
  if (view_) view_->onBooleanMessage(name, std::move(handler));
}

void WebViewHolder::loadChanged(WebEngine::LoadEvent event) {
  switch (event) {
    case WebEngine::LoadEvent::started:
      // The timer captures the holder, which is why the destructor cancels it.
      loadTimeout_.start(loadTimeout, [this] { view_->stopLoading(); });
      break;
    case WebEngine::LoadEvent::committed:
      // From here on the page may take as long as it needs; only the wait for the commit is
      // limited.
      loadTimeout_.cancel();
      break;
    case WebEngine::LoadEvent::finished:
      // A load can fail before it is committed, so the timer may still be running here.
      loadTimeout_.cancel();
      ++finishedLoadCount_;
      loadFinished_.emit();
      break;
  }
}
