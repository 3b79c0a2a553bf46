/*
 * Wraps a WebKitGTK web view for general pages and reports its load events to one callback. Loads
 * go through a queue that holds them during a proxy change, while scripts run directly on the page
 * shown. Boolean messages from the page arrive through channels, each owning its name and handler.
 * WebKit's signals hold bare pointers to the view and its channels, so the destructor disconnects
 * them before either is freed.
 */
#include <memory>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "toolkit/WebEngine.h"
#include "webengine/WebKitLoadQueue.h"
#include "webengine/WebKitSupport.h"

namespace {

using WebKitSupport::ObjectOwner;

class WebKitView final : public WebEngine::View {
public:
  // `onLoad` must hold a function, as onLoadChanged calls it without looking.
  WebKitView(const WebEngine::ViewSettings& settings, std::function<void(WebEngine::LoadEvent)> onLoad)
      : onLoad_(std::move(onLoad)) {
    const ObjectOwner<WebKitSettings> webSettings(webkit_settings_new());
    webkit_settings_set_enable_fullscreen(webSettings.get(), settings.pageFullScreen);
    // The two settings are opposites, hence the negation: mediaWithoutUserGesture true means no
    // gesture is required.
    webkit_settings_set_media_playback_requires_user_gesture(webSettings.get(), !settings.mediaWithoutUserGesture);
    webkit_settings_set_enable_media(webSettings.get(), TRUE);
    auto* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", webSettings.get(), nullptr));
    // Sinks the floating reference so that the owner holds a real one, whether or not a container
    // ever takes the widget.
    webView_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    loadChangedHandler_ = g_signal_connect(webView_.get(), "load-changed", G_CALLBACK(&WebKitView::onLoadChanged), this);
  }

  // Channels are disconnected first, as their signals point at objects freed with
  // messageChannels_. The load handler goes before the stop, so stopping no longer calls onLoad_.
  ~WebKitView() override {
    auto* manager = webkit_web_view_get_user_content_manager(webView_.get());
    for (const auto& channel : messageChannels_) {
      g_signal_handler_disconnect(manager, channel->signalHandler);
      webkit_user_content_manager_unregister_script_message_handler(manager, channel->name.c_str(), nullptr);
    }
    g_signal_handler_disconnect(webView_.get(), loadChangedHandler_);
    webkit_web_view_stop_loading(webView_.get());
  }

  GtkWidget* widget() override { return GTK_WIDGET(webView_.get()); }

  // The page's own requests share the finder's proxy.
  void loadHTML(const std::string& html, const std::string& baseAddress) override {
    // Both texts are copied, since the load may run after the caller's strings are gone.
    loads_.start([this, html, baseAddress] {
      webkit_web_view_load_html(webView_.get(), html.c_str(), baseAddress.c_str());
    });
  }

  void loadRequest(const std::string& address, const Headers& headers) override {
    ObjectOwner<WebKitURIRequest> request(webkit_uri_request_new(address.c_str()));
    // Null for addresses that are not HTTP; the headers are then left out. Replacing means that a
    // name already present ends up with the new value alone.
    if (auto* fields = webkit_uri_request_get_http_headers(request.get())) {
      for (const auto& [name, value] : headers) soup_message_headers_replace(fields, name.c_str(), value.c_str());
    }
    // std::function needs a copyable closure and a unique owner cannot be copied, so a shared
    // pointer holds the owner until the load has run or been dropped.
    loads_.start([this, request = std::make_shared<ObjectOwner<WebKitURIRequest>>(std::move(request))] {
      webkit_web_view_load_request(webView_.get(), request->get());
    });
  }

  void stopLoading() override {
    // Held loads are unknown to WebKit and would otherwise start after the stop.
    loads_.clear();
    webkit_web_view_stop_loading(webView_.get());
  }

  void runScript(const std::string& script) override { WebKitSupport::runScript(webView_.get(), script); }

  void evaluateScript(const std::string& script, ScriptCompletion completion) override {
    WebKitSupport::evaluateScript(webView_.get(), script, std::move(completion));
  }

  // Read back from the view's settings, so it tells the current state and not what the constructor
  // was given.
  bool allowsPageFullScreen() const override {
    return webkit_settings_get_enable_fullscreen(webkit_web_view_get_settings(webView_.get()));
  }

  void onBooleanMessage(const std::string& name, std::function<void(bool)> handler) override {
    auto* manager = webkit_web_view_get_user_content_manager(webView_.get());
    // Fails when the name is already registered; the new handler is then dropped and the earlier
    // one stays.
    if (!webkit_user_content_manager_register_script_message_handler(manager, name.c_str(), nullptr)) return;
    // On the heap because the signal keeps its address, which must not change when
    // messageChannels_ grows. The 0 stands until the connection below gives the real number.
    auto channel = std::make_unique<MessageChannel>(MessageChannel{name, std::move(handler), 0});
    const std::string signal = "script-message-received::" + name;
    channel->signalHandler =
        g_signal_connect(manager, signal.c_str(), G_CALLBACK(&WebKitView::onMessage), channel.get());
    messageChannels_.push_back(std::move(channel));
  }

private:
  struct MessageChannel {
    std::string name;
    std::function<void(bool)> handler;
    unsigned long signalHandler;
  };

  // The page is not trusted: only a plain boolean is passed on.
  static void onMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    // Numbers and text are not converted: true passes, 1 and "true" are dropped.
    if (!value || !jsc_value_is_boolean(value)) return;
    const auto* channel = static_cast<MessageChannel*>(data);
    if (channel->handler) channel->handler(jsc_value_to_boolean(value) != FALSE);
  }

  // Redirects are not reported. WebKit also ends a failed load with a finished event, and no
  // failure signal is connected here, so finished does not mean that the load succeeded.
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED: self->onLoad_(WebEngine::LoadEvent::started); break;
      case WEBKIT_LOAD_COMMITTED: self->onLoad_(WebEngine::LoadEvent::committed); break;
      case WEBKIT_LOAD_FINISHED: self->onLoad_(WebEngine::LoadEvent::finished); break;
      default: break;
    }
  }

  ObjectOwner<WebKitWebView> webView_;
  unsigned long loadChangedHandler_ = 0;
  WebKitLoadQueue loads_;
  std::function<void(WebEngine::LoadEvent)> onLoad_;
  std::vector<std::unique_ptr<MessageChannel>> messageChannels_;
};

}  // namespace

// Exported under its plain name through C linkage; the caller owns the returned view.
extern "C" __attribute__((visibility("default"))) WebEngine::View* velmora_web_engine_create_view(
    const WebEngine::ViewSettings& settings, std::function<void(WebEngine::LoadEvent)> onLoad) {
  return new WebKitView(settings, std::move(onLoad));
}
