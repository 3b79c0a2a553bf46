/*
 * Declares the finder's web view: public calls go to WebKit directly or through a load queue, and
 * static signal handlers bring WebKit's events back to the delegate. The handlers receive the
 * object as a bare pointer, so the noted connections have to be cut before it goes, which takeDown
 * does.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "toolkit/FinderWebEngine.h"
#include "webengine/WebKitLoadQueue.h"
#include "webengine/WebKitSupport.h"

// A finder web view on WebKit (see FinderWebEngine.h). Main thread only.
class WebKitFinderView final : public WebEngine::FinderView {
public:
  // The settings are read during construction only; the delegate is kept by reference and must
  // outlive the view.
  WebKitFinderView(const WebEngine::FinderViewSettings& settings, FinderWebViewDelegate& delegate);
  ~WebKitFinderView() override;
  // Signal handlers and held loads keep this object's address, so it can be neither copied nor
  // moved.
  WebKitFinderView(const WebKitFinderView&) = delete;
  WebKitFinderView& operator=(const WebKitFinderView&) = delete;

  // Borrowed: no reference is added for the caller.
  WebKitWebView* webView() const { return webView_.get(); }

  GtkWidget* widget() override { return GTK_WIDGET(webView_.get()); }
  void loadRequest(const std::string& address) override;
  void loadBlank() override;
  void stopLoading() override;
  void reload() override;
  void goBack() override;
  void goForward() override;
  bool canGoBack() const override;
  bool canGoForward() const override;
  std::string address() const override;
  std::string title() const override;
  void runScript(const std::string& script) override;
  void evaluateScript(const std::string& script, ScriptCompletion completion) override;
  void replaceDocumentStartScripts(const std::vector<std::string>& scripts) override;
  void takeDown() override;

private:
  void addScripts(const std::vector<std::string>& scripts);
  // Loads `address` here only when it is an http or https address.
  void loadWebAddress(const char* address);
  void connect(gpointer instance, const char* signal, GCallback callback);

  static void onMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView* webView, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView* webView, WebKitNavigationAction* action, gpointer self);
  static void onLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView* webView, WebKitLoadEvent event, const char* failingAddress,
                               GError* error, gpointer self);
  static void onTitleChanged(WebKitWebView* webView, GParamSpec* property, gpointer self);
  static gboolean onAuthenticate(WebKitWebView* webView, WebKitAuthenticationRequest* request, gpointer self);

  FinderWebViewDelegate& delegate_;
  // Needed again at takeDown, which must unregister the very name that was registered.
  const std::string messageHandlerName_;
  WebKitSupport::ObjectOwner<WebKitUserContentManager> contentManager_;
  WebKitSupport::ObjectOwner<WebKitWebView> webView_;
  // The instance is not owned; contentManager_ and webView_ keep the connected objects alive until
  // after takeDown.
  struct Connection {
    gpointer instance;
    unsigned long handler;
  };
  std::vector<Connection> connections_;
  // Declared after webView_, so held loads are destroyed before the view they would use.
  WebKitLoadQueue loads_;
  bool messageHandlerRegistered_ = false;
  bool takenDown_ = false;
  // WebKit follows a failed load with a finished one showing the previous
  // page; that one is not passed on.
  bool lastLoadFailed_ = false;
  // The realm of the proxy challenge answered during this load, if any.
  std::optional<std::string> answeredProxyRealm_;
};
