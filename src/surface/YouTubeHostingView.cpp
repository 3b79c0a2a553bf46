#include "surface/YouTubeHostingView.h"

#include <chrono>

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include "platform/NotificationCenter.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/PlayerSurfaceRegistry.h"
#include "surface/YouTubePlayerRegistry.h"

namespace {

constexpr auto loadTimeout = std::chrono::seconds(60);

}  // namespace

// What a script run keeps until WebKit answers.
struct YouTubeHostingView::PendingScript {
  std::weak_ptr<bool> alive;
  ScriptCompletion completion;
};

YouTubeHostingView::YouTubeHostingView() {
  set_hexpand(true);
  set_vexpand(true);

  // No session given: the view uses WebKit's default network session.
  auto* settings = webkit_settings_new();
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_media(settings, TRUE);
  auto* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
  g_object_unref(settings);
  webView_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_box_append(gobj(), widget);

  loadChangedHandler_ =
      g_signal_connect(webView_.get(), "load-changed", G_CALLBACK(&YouTubeHostingView::onLoadChanged), this);

  // Capture phase and never claimed: the click is seen first, then the page
  // gets it all the same.
  click_ = Gtk::GestureClick::create();
  click_->set_button(0);
  click_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click_->signal_pressed().connect(sigc::mem_fun(*this, &YouTubeHostingView::onPressed));
  add_controller(click_);
}

YouTubeHostingView::~YouTubeHostingView() {
  *alive_ = false;
  // Registries never keep a view alive, so a view going away leaves them.
  YouTubePlayerRegistry::shared().removeWebView(*this);
  OKVideoPlayerRegistry::shared().removeWebView(*this);
  PlayerSurfaceRegistry::shared().removeSurface(*this);
  loadTimeout_.disconnect();
  g_signal_handler_disconnect(webView_.get(), loadChangedHandler_);
  webkit_web_view_stop_loading(webView_.get());
  gtk_box_remove(gobj(), GTK_WIDGET(webView_.get()));
}

void YouTubeHostingView::loadHTML(const std::string& html, const std::string& baseAddress) {
  webkit_web_view_load_html(webView_.get(), html.c_str(), baseAddress.c_str());
}

void YouTubeHostingView::loadRequest(const Url& url, const Headers& headers) {
  auto request = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(url.absoluteString().c_str()));
  if (auto* fields = webkit_uri_request_get_http_headers(request.get())) {
    for (const auto& [name, value] : headers) soup_message_headers_replace(fields, name.c_str(), value.c_str());
  }
  webkit_web_view_load_request(webView_.get(), request.get());
}

void YouTubeHostingView::stopLoading() {
  loadTimeout_.disconnect();
  webkit_web_view_stop_loading(webView_.get());
}

void YouTubeHostingView::runScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(webView_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void YouTubeHostingView::evaluateScript(const std::string& script, ScriptCompletion completion) {
  auto* pending = new PendingScript{alive_, std::move(completion)};
  webkit_web_view_evaluate_javascript(
      webView_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
        GError* error = nullptr;
        auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> text;
        if (error) {
          g_error_free(error);
        } else if (value) {
          if (jsc_value_is_undefined(value)) {
            text = "undefined";
          } else if (char* json = jsc_value_to_json(value, 0)) {
            text = json;
            g_free(json);
          } else {
            text = "undefined";
          }
          g_object_unref(value);
        }
        if (auto alive = pending->alive.lock(); alive && *alive && pending->completion) pending->completion(text);
      },
      pending);
}

bool YouTubeHostingView::allowsPageFullScreen() const {
  return webkit_settings_get_enable_fullscreen(webkit_web_view_get_settings(webView_.get()));
}

PlayerRect YouTubeHostingView::recordingRectInView() const {
  return PlayerRect{0, 0, static_cast<double>(get_width()), static_cast<double>(get_height())};
}

void YouTubeHostingView::onLoadChanged(WebKitWebView*, int event, gpointer data) {
  auto* self = static_cast<YouTubeHostingView*>(data);
  switch (static_cast<WebKitLoadEvent>(event)) {
    case WEBKIT_LOAD_STARTED:
      self->startLoadTimeout();
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->loadTimeout_.disconnect();
      break;
    case WEBKIT_LOAD_FINISHED:
      self->loadTimeout_.disconnect();
      ++self->finishedLoadCount_;
      self->loadFinished_.emit();
      break;
    default:
      break;
  }
}

void YouTubeHostingView::startLoadTimeout() {
  loadTimeout_ = Glib::signal_timeout().connect_seconds(
      [this] {
        webkit_web_view_stop_loading(webView_.get());
        return false;
      },
      static_cast<unsigned>(loadTimeout.count()));
}

void YouTubeHostingView::onPressed(int, double, double) {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  NotificationCenter::defaultCenter().post(NotificationName::playerSurfaceClicked, static_cast<const void*>(window));
}
