#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/FinderWebViewDelegate.h"

typedef struct _GtkWidget GtkWidget;

// The WebKit side of the stream finder's views, its content rules and its
// proxy, in the module of WebEngine.h and under the same terms: plain C++ and
// GTK's C types only. Main thread only.
namespace WebEngine {

struct FinderViewSettings {
  // Appended to WebKit's own user agent as " name/version".
  std::string applicationName;
  std::string applicationVersion;
  // The name under window.webkit.messageHandlers the detection script posts to.
  std::string messageHandlerName;
  // Injected into every frame at document start, in this order.
  std::vector<std::string> documentStartScripts;
};

// One finder web view on WebKit's default network session, media allowed to
// play by itself.
class FinderView {
public:
  using ScriptCompletion = std::function<void(std::optional<std::string>)>;

  // Takes the view down first if that has not happened yet.
  virtual ~FinderView() = default;

  virtual GtkWidget* widget() = 0;
  virtual void loadRequest(const std::string& address) = 0;
  virtual void loadBlank() = 0;
  virtual void stopLoading() = 0;
  virtual void reload() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  // Empty when there is none.
  virtual std::string address() const = 0;
  virtual std::string title() const = 0;
  virtual void runScript(const std::string& script) = 0;
  // As WebEngine::View::evaluateScript.
  virtual void evaluateScript(const std::string& script, ScriptCompletion completion) = 0;
  // Documents started from now on get these scripts instead.
  virtual void replaceDocumentStartScripts(const std::vector<std::string>& scripts) = 0;
  // Stops the load, disconnects every handler and unregisters the message
  // handler; from then on the delegate is never called. Once only.
  virtual void takeDown() = 0;
};

// The delegate must outlive the view's takeDown().
using CreateFinderView = FinderView* (*)(const FinderViewSettings& settings, FinderWebViewDelegate& delegate);
inline constexpr const char* createFinderViewSymbol = "velmora_web_engine_create_finder_view";

// The content rule lists of every finder view: one compiled list, attached to
// every registered view while attaching is on, to none while it is off. Views
// are held weakly.
class FinderContentFilters {
public:
  // None on success, else WebKit's reason.
  using CompileCompletion = std::function<void(std::optional<std::string> error)>;

  virtual ~FinderContentFilters() = default;
  // Compiles `json` into `folder` under `identifier`. On success the new
  // list replaces the attached one wherever lists are attached; a failure
  // leaves everything as it was. `completion` runs on the main loop.
  virtual void compile(const std::string& folder, const std::string& identifier, const std::string& json,
                       CompileCompletion completion) = 0;
  virtual void registerView(FinderView& view) = 0;
  virtual void unregisterView(FinderView& view) = 0;
  virtual void setAttached(bool attached) = 0;
};

using FinderContentFiltersInstance = FinderContentFilters& (*)();
inline constexpr const char* finderContentFiltersSymbol = "velmora_web_engine_finder_content_filters";

struct ProxyCredentials {
  std::string username;
  std::string password;
};

// The proxy of WebKit's default network session, which every finder view and
// every embedded player uses. None: the system's own settings. `credentials`
// (else the address's own user information) answer an HTTP proxy's
// challenge, once per load. Loads the views are asked for after the call wait
// until WebKit has taken it.
using SetNetworkProxy = void (*)(const std::string* uri, const ProxyCredentials* credentials);
inline constexpr const char* setNetworkProxySymbol = "velmora_web_engine_set_network_proxy";

}  // namespace WebEngine
