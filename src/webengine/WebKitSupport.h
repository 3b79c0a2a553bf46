#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

// Owners and helpers for the few WebKit and GLib values the module uses: it
// stays free of Velmora's libraries.
namespace WebKitSupport {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using ObjectOwner = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorOwner = std::unique_ptr<GError, ErrorFree>;

struct TextFree {
  void operator()(char* text) const { g_free(text); }
};
using TextOwner = std::unique_ptr<char, TextFree>;

using ScriptCompletion = std::function<void(std::optional<std::string>)>;

// Runs `script` in the main frame and hands its value as JSON ("undefined"
// for undefined, none when it threw) to `completion` on the main loop.
inline void evaluateScript(WebKitWebView* webView, const std::string& script, ScriptCompletion completion) {
  webkit_web_view_evaluate_javascript(
      webView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<ScriptCompletion> completion(static_cast<ScriptCompletion*>(data));
        // Read (and freed) even when nobody waits for it any more.
        GError* rawError = nullptr;
        const ObjectOwner<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &rawError));
        const ErrorOwner error(rawError);
        std::optional<std::string> text;
        if (!error && value) {
          text = "undefined";
          if (!jsc_value_is_undefined(value.get())) {
            if (const TextOwner json{jsc_value_to_json(value.get(), 0)}) text = json.get();
          }
        }
        if (*completion) (*completion)(std::move(text));
      },
      new ScriptCompletion(std::move(completion)));
}

// Runs `script` in the main frame; its result and errors are ignored.
inline void runScript(WebKitWebView* webView, const std::string& script) {
  webkit_web_view_evaluate_javascript(webView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace WebKitSupport
