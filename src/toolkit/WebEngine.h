#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;

// The WebKit side of WebViewHolder. WebKit and its few hundred libraries are
// loaded only when the first web view is made, from a module of their own,
// so that a launch that plays a file never pays for them. The module sees
// only this header: plain C++ and GTK's C types, nothing of Velmora's
// libraries, so no process-wide object exists twice.
//
// Main thread only.
namespace WebEngine {

enum class LoadEvent { started, committed, finished };

struct ViewSettings {
  bool pageFullScreen = false;
  bool mediaWithoutUserGesture = false;
};

// One WebKit view on WebKit's default network session, media playback on.
class View {
public:
  // The script's value as JSON ("undefined" for undefined), or none when the
  // script threw.
  using ScriptCompletion = std::function<void(std::optional<std::string>)>;
  using Headers = std::vector<std::pair<std::string, std::string>>;

  virtual ~View() = default;

  // The view's widget, owned by the View; whoever shows it takes it out of
  // its parent before the View goes.
  virtual GtkWidget* widget() = 0;
  virtual void loadHTML(const std::string& html, const std::string& baseAddress) = 0;
  virtual void loadRequest(const std::string& address, const Headers& headers) = 0;
  virtual void stopLoading() = 0;
  virtual void runScript(const std::string& script) = 0;
  // `completion` runs on the main loop when WebKit answers, also after the
  // View is gone; it must check for itself whether its receiver still exists.
  virtual void evaluateScript(const std::string& script, ScriptCompletion completion) = 0;
  virtual bool allowsPageFullScreen() const = 0;
  // Each true or false the page posts to window.webkit.messageHandlers[name]
  // reaches `handler` on the main loop, while the View exists; anything else
  // posted there is dropped. One handler per name.
  virtual void onBooleanMessage(const std::string& name, std::function<void(bool)> handler) = 0;
};

// The module's one entry point, named `createViewSymbol`. `onLoad` runs on
// the main loop for each load event, while the View exists.
using CreateView = View* (*)(const ViewSettings& settings, std::function<void(LoadEvent)> onLoad);
inline constexpr const char* createViewSymbol = "velmora_web_engine_create_view";

}  // namespace WebEngine
