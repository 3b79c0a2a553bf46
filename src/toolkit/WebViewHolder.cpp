#include "toolkit/WebViewHolder.h"

#include <chrono>

#include <webkit/webkit.h>

#include "platform/GLibPtr.h"

namespace {

constexpr auto loadTimeout = std::chrono::seconds(60);

// What a script run carries through WebKit until it answers.
struct PendingScript {
  Lifetime::Token holder;
  WebViewHolder::ScriptCompletion completion;
};

// The script's value as JSON ("undefined" for undefined), or none when the
// script threw.
std::optional<std::string> scriptResult(WebKitWebView* webView, GAsyncResult* result) {
  GErrorOwner error;
  const auto value = GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(webView, result, error.out()));
  if (error || !value) return std::nullopt;
  if (jsc_value_is_undefined(value.get())) return "undefined";
  if (const GCharPtr json{jsc_value_to_json(value.get(), 0)}) return std::string(json.get());
  return "undefined";
}

}  // namespace

WebViewHolder::WebViewHolder(const Settings& settings) {
  set_hexpand(true);
  set_vexpand(true);

  // No session given: the view uses WebKit's default network session.
  const auto webSettings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_fullscreen(webSettings.get(), settings.pageFullScreen == PageFullScreen::allowed);
  webkit_settings_set_media_playback_requires_user_gesture(webSettings.get(),
                                                           settings.mediaStart == MediaStart::afterUserGesture);
  webkit_settings_set_enable_media(webSettings.get(), TRUE);
  auto* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", webSettings.get(), nullptr));
  webView_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_box_append(gobj(), widget);

  loadChangedHandler_ =
      g_signal_connect(webView_.get(), "load-changed", G_CALLBACK(&WebViewHolder::onLoadChanged), this);
}

WebViewHolder::~WebViewHolder() {
  lifetime_.end();
  loadTimeout_.cancel();
  g_signal_handler_disconnect(webView_.get(), loadChangedHandler_);
  webkit_web_view_stop_loading(webView_.get());
  gtk_box_remove(gobj(), GTK_WIDGET(webView_.get()));
}

void WebViewHolder::loadHTML(const std::string& html, const std::string& baseAddress) {
  webkit_web_view_load_html(webView_.get(), html.c_str(), baseAddress.c_str());
}

void WebViewHolder::loadRequest(const Url& url, const Headers& headers) {
  auto request = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(url.absoluteString().c_str()));
  if (auto* fields = webkit_uri_request_get_http_headers(request.get())) {
    for (const auto& [name, value] : headers) soup_message_headers_replace(fields, name.c_str(), value.c_str());
  }
  webkit_web_view_load_request(webView_.get(), request.get());
}

void WebViewHolder::stopLoading() {
  loadTimeout_.cancel();
  webkit_web_view_stop_loading(webView_.get());
}

void WebViewHolder::runScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(webView_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void WebViewHolder::evaluateScript(const std::string& script, ScriptCompletion completion) {
  webkit_web_view_evaluate_javascript(
      webView_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const auto pending = CallbackData<PendingScript>::take(data);
        // Read (and freed) even when nobody waits for it any more.
        auto text = scriptResult(WEBKIT_WEB_VIEW(source), result);
        if (pending->holder && pending->completion) pending->completion(std::move(text));
      },
      CallbackData<PendingScript>::pass(PendingScript{lifetime_.token(), std::move(completion)}));
}

bool WebViewHolder::allowsPageFullScreen() const {
  return webkit_settings_get_enable_fullscreen(webkit_web_view_get_settings(webView_.get()));
}

void WebViewHolder::onLoadChanged(WebKitWebView*, int event, gpointer data) {
  auto* self = static_cast<WebViewHolder*>(data);
  switch (static_cast<WebKitLoadEvent>(event)) {
    case WEBKIT_LOAD_STARTED:
      self->loadTimeout_.start(loadTimeout, [self] { webkit_web_view_stop_loading(self->webView_.get()); });
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->loadTimeout_.cancel();
      break;
    case WEBKIT_LOAD_FINISHED:
      self->loadTimeout_.cancel();
      ++self->finishedLoadCount_;
      self->loadFinished_.emit();
      break;
    default:
      break;
  }
}
