/*
 * Runs one WebKitGTK web view for the finder and turns its signals into calls on a delegate. The
 * constructor builds the content manager, the settings and the view, then connects the handlers;
 * takeDown undoes this and the destructor calls it too. Loads, reloads and history steps pass
 * through the load queue, so they wait for a proxy change and keep their order, while scripts run
 * at once. The policy, pop-up and authentication handlers answer WebKit before they return. The
 * failure flag and the answered proxy realm carry state between the signals of one load and are
 * reset when the next one starts.
 */
#include "webengine/WebKitFinderView.h"

#include <cstring>
#include <optional>

#include "platform/GLibPtr.h"
#include "webengine/WebKitFinderContentFilters.h"
#include "webengine/WebKitNetworkProxy.h"

namespace {

using WebKitSupport::ObjectOwner;

// Longer addresses are no stream address anyone wants listed, and a page
// must not make the finder hold what it likes.
constexpr std::size_t longestMessageAddress = 8 * 1024;

bool isWebAddress(const char* address) {
  const char* scheme = address ? g_uri_peek_scheme(address) : nullptr;
  return scheme && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
}

// WebKit's getters give null for a value they do not have, and a std::string must not be built
// from null.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

// Values without a case of their own, WEBKIT_NAVIGATION_TYPE_OTHER among them, come out as other.
FinderNavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return FinderNavigationType::linkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return FinderNavigationType::formSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return FinderNavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return FinderNavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return FinderNavigationType::formResubmitted;
    default: return FinderNavigationType::other;
  }
}

// Cancelled loads (a stop, a newer load) and loads a policy decision
// interrupted are not worth a word to the user. They come in WebKit's, GIO's
// and libsoup's domains, some under the code other platforms use.
bool isQuietFailure(const GError* error) {
  // Counted as quiet so that onLoadFailed never reads a message through a null error.
  if (!error) return true;
  // Matched in whatever domain it comes, unlike the checks below, which pair a code with its
  // domain.
  if (error->code == -999) return true;
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return true;
  if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) return true;
  if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
    return true;
  // A code means something only within its domain, so 102 is quiet under this domain name and a
  // real failure elsewhere.
  return error->code == 102 && std::strcmp(g_quark_to_string(error->domain), "WebKitErrorDomain") == 0;
}

// The page's record {url, title, selected} or a bare address; none for
// anything else.
std::optional<FinderResourceMessage> resourceMessage(JSCValue* value) {
  if (!value) return std::nullopt;
  FinderResourceMessage message;
  if (jsc_value_is_string(value)) {
    // The temporary owner lives until the end of the statement, so the text is copied before it is
    // freed.
    message.url = WebKitSupport::TextOwner(jsc_value_to_string(value)).get();
  } else if (jsc_value_is_object(value) && !jsc_value_is_array(value)) {
    // A missing property comes back as an undefined value rather than null, so the type check is
    // what rejects a record without a url.
    const ObjectOwner<JSCValue> url(jsc_value_object_get_property(value, "url"));
    if (!url || !jsc_value_is_string(url.get())) return std::nullopt;
    message.url = WebKitSupport::TextOwner(jsc_value_to_string(url.get())).get();
    // Title and selection are optional: one of the wrong type is passed over and does not reject
    // the record.
    const ObjectOwner<JSCValue> title(jsc_value_object_get_property(value, "title"));
    if (title && jsc_value_is_string(title.get()))
      message.title = WebKitSupport::TextOwner(jsc_value_to_string(title.get())).get();
    const ObjectOwner<JSCValue> selected(jsc_value_object_get_property(value, "selected"));
    // Only a real boolean counts: selected: true gives true, selected: 1 or "true" gives false.
    message.selected = selected && jsc_value_is_boolean(selected.get()) && jsc_value_to_boolean(selected.get());
  } else {
    return std::nullopt;
  }
  // The length is in UTF-8 bytes, not characters: 8192 bytes still pass, 8193 do not.
  if (message.url.empty() || message.url.size() > longestMessageAddress) return std::nullopt;
  return message;
}

}  // namespace

WebKitFinderView::WebKitFinderView(const WebEngine::FinderViewSettings& settings, FinderWebViewDelegate& delegate)
    : delegate_(delegate),
      messageHandlerName_(settings.messageHandlerName),
      contentManager_(webkit_user_content_manager_new()) {
  // Added before the view exists, so that its first document already runs them.
  addScripts(settings.documentStartScripts);

  const ObjectOwner<WebKitSettings> webSettings(webkit_settings_new());
  webkit_settings_set_user_agent_with_application_details(webSettings.get(), settings.applicationName.c_str(),
                                                          settings.applicationVersion.c_str());
  webkit_settings_set_enable_media(webSettings.get(), TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(webSettings.get(), FALSE);
  // Deprecated as a function; the property still says what it says.
  g_object_set(webSettings.get(), "enable-dns-prefetching", FALSE, nullptr);
  // The view takes references of its own to the settings and policies, so the local owners may let
  // go when the constructor ends. WebKit accepts the content manager and the policies only while
  // the view is being built, hence the construction properties.
  const ObjectOwner<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  // No network session given: the default one, whose proxy the finder sets.
  auto* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contentManager_.get(),
                                         "settings", webSettings.get(), "website-policies", policies.get(), nullptr));
  // A new widget's reference is floating. Sinking it makes it ours; otherwise the first container
  // would claim it and the owner's unref would release a reference it does not hold.
  webView_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);

  // The signal's detail is the handler name, so only messages posted under that name arrive.
  // Connected before the name is registered, so that no message can come in between.
  const std::string messageSignal = "script-message-received::" + messageHandlerName_;
  connect(contentManager_.get(), messageSignal.c_str(), G_CALLBACK(&WebKitFinderView::onMessage));
  // False when the name is already taken in this manager; takeDown then leaves the registration
  // alone.
  messageHandlerRegistered_ =
      webkit_user_content_manager_register_script_message_handler(contentManager_.get(), messageHandlerName_.c_str(),
                                                                  nullptr);
  connect(webView_.get(), "decide-policy", G_CALLBACK(&WebKitFinderView::onDecidePolicy));
  connect(webView_.get(), "create", G_CALLBACK(&WebKitFinderView::onCreate));
  connect(webView_.get(), "load-changed", G_CALLBACK(&WebKitFinderView::onLoadChanged));
  connect(webView_.get(), "load-failed", G_CALLBACK(&WebKitFinderView::onLoadFailed));
  connect(webView_.get(), "authenticate", G_CALLBACK(&WebKitFinderView::onAuthenticate));
  connect(webView_.get(), "notify::title", G_CALLBACK(&WebKitFinderView::onTitleChanged));
}

// Does nothing more when the view was already taken down by its user.
WebKitFinderView::~WebKitFinderView() { takeDown(); }

// Notes each connection so that takeDown can cut it. The handlers get a bare `this`, and GTK may
// keep the view alive longer than this object, so a signal connected any other way could reach a
// freed object.
void WebKitFinderView::connect(gpointer instance, const char* signal, GCallback callback) {
  connections_.push_back({instance, g_signal_connect(instance, signal, callback, this)});
}

// May be called more than once; the flag is set first, so a call made from within this one returns
// at once. Held loads are dropped before the running one is stopped, so none starts afterwards.
// The handlers stay connected until the loop, so the delegate must still exist here. The web view
// itself is kept until destruction, and widget() stays valid.
void WebKitFinderView::takeDown() {
  if (takenDown_) return;
  takenDown_ = true;
  loads_.clear();
  webkit_web_view_stop_loading(webView_.get());
  for (const auto& connection : connections_) g_signal_handler_disconnect(connection.instance, connection.handler);
  connections_.clear();
  if (messageHandlerRegistered_) {
    webkit_user_content_manager_unregister_script_message_handler(contentManager_.get(), messageHandlerName_.c_str(),
                                                                  nullptr);
    messageHandlerRegistered_ = false;
  }
  WebKitFinderContentFilters::instance().forget(webView_.get());
}

// Each script runs in every frame, before the document's own scripts; the two null lists mean no
// address is allowed or blocked specially.
void WebKitFinderView::addScripts(const std::vector<std::string>& scripts) {
  for (const auto& source : scripts) {
    const std::unique_ptr<WebKitUserScript, GLibFree<webkit_user_script_unref>> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    // The manager holds its own reference; ours goes at the end of each round.
    webkit_user_content_manager_add_script(contentManager_.get(), script.get());
  }
}

// Clears all scripts of the manager, not only those added through addScripts. A document already
// open keeps what ran in it; the new scripts take effect from the next one.
void WebKitFinderView::replaceDocumentStartScripts(const std::vector<std::string>& scripts) {
  webkit_user_content_manager_remove_all_scripts(contentManager_.get());
  addScripts(scripts);
}

// The address is copied because the load may run long after this call. Capturing `this` holds
// because the queue is a member and drops its loads with the view.
void WebKitFinderView::loadRequest(const std::string& address) {
  loads_.start([this, address] { webkit_web_view_load_uri(webView_.get(), address.c_str()); });
}

// Queued too, so that it comes after a load asked for before it.
void WebKitFinderView::loadBlank() {
  loads_.start([this] { webkit_web_view_load_html(webView_.get(), "", nullptr); });
}

// The queue is cleared as well, since WebKit knows nothing of loads still held there and one would
// start later despite the stop.
void WebKitFinderView::stopLoading() {
  loads_.clear();
  webkit_web_view_stop_loading(webView_.get());
}

void WebKitFinderView::reload() {
  loads_.start([this] { webkit_web_view_reload(webView_.get()); });
}

// Whether there is a page to go back to is settled when the step runs, not when it is asked for;
// without one WebKit does nothing.
void WebKitFinderView::goBack() {
  loads_.start([this] { webkit_web_view_go_back(webView_.get()); });
}

void WebKitFinderView::goForward() {
  loads_.start([this] { webkit_web_view_go_forward(webView_.get()); });
}

// Tells WebKit's history as it is now; loads and steps still held in the queue do not count yet.
bool WebKitFinderView::canGoBack() const { return webkit_web_view_can_go_back(webView_.get()); }

bool WebKitFinderView::canGoForward() const { return webkit_web_view_can_go_forward(webView_.get()); }

// Empty before the first load. While a load is held in the queue this is still the former page's
// address.
std::string WebKitFinderView::address() const { return text(webkit_web_view_get_uri(webView_.get())); }

std::string WebKitFinderView::title() const { return text(webkit_web_view_get_title(webView_.get())); }

// Not queued: the script runs in the page shown now, even when a load asked for earlier is still
// held.
void WebKitFinderView::runScript(const std::string& script) { WebKitSupport::runScript(webView_.get(), script); }

void WebKitFinderView::evaluateScript(const std::string& script, ScriptCompletion completion) {
  WebKitSupport::evaluateScript(webView_.get(), script, std::move(completion));
}

void WebKitFinderView::loadWebAddress(const char* address) {
  // Loaded through this API a javascript: address would run in the page
  // shown, whoever asked for it; other schemes reach local files.
  if (!isWebAddress(address)) return;
  // Copied into the closure, as the caller's text may be gone by the time a held load runs.
  loads_.start([this, address = std::string(address)] { webkit_web_view_load_uri(webView_.get(), address.c_str()); });
}

// Messages resourceMessage cannot read are dropped without a word to the delegate.
void WebKitFinderView::onMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
  if (auto message = resourceMessage(value)) static_cast<WebKitFinderView*>(self)->delegate_.resourceMessage(*message);
}

// TRUE tells WebKit that the decision is made, so each path returning it has used or ignored the
// decision first. FALSE leaves the decision to WebKit's default.
gboolean WebKitFinderView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebKitFinderView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    const char* address = webkit_uri_response_get_uri(response);
    // Stays in force for a response without an address, about which the delegate is not asked.
    auto answer = FinderPolicyAnswer::use;
    if (address && *address) {
      answer = self->delegate_.responsePolicy(
          {address, text(webkit_uri_response_get_mime_type(response)),
           webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision)) !=
               FALSE});
    }
    // A response can only be used or ignored here, so loadHere counts as use.
    if (answer == FinderPolicyAnswer::ignore) {
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  }
  // Both remaining types are navigation policy decisions, which the cast below relies on.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string address = text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  if (address.empty()) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The last field is true when the page wants the address in a new window, so the delegate can
  // answer loadHere and keep it in this view.
  const auto answer = self->delegate_.navigationPolicy(
      {address, navigationType(webkit_navigation_action_get_navigation_type(action)),
       type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION});
  switch (answer) {
    case FinderPolicyAnswer::use: webkit_policy_decision_use(decision); break;
    case FinderPolicyAnswer::ignore: webkit_policy_decision_ignore(decision); break;
    case FinderPolicyAnswer::loadHere:
      webkit_policy_decision_ignore(decision);
      // A fresh load of the address alone: a submitted form's body is not carried over. It comes
      // back through this handler as a plain navigation, so the delegate is asked about the same
      // address again, then without the new window mark.
      self->loadWebAddress(address.c_str());
      break;
  }
  return TRUE;
}

// Only loadHere has an effect; use and ignore both end with no window and no load.
GtkWidget* WebKitFinderView::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<WebKitFinderView*>(data);
  const std::string address = text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  if (self->delegate_.popupRequested(address) == FinderPolicyAnswer::loadHere) self->loadWebAddress(address.c_str());
  // Never a second view: pop-ups become loads here or nothing.
  return nullptr;
}

// A good load gives the delegate loadStarted, then loadFinished. A failed one gives loadStarted,
// then loadFailed, and the finish WebKit sends after it is swallowed. Redirects and commits are
// not passed on.
void WebKitFinderView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebKitFinderView*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->lastLoadFailed_ = false;
      // The single answer to the proxy counts per load, so a new load may give it again.
      self->answeredProxyRealm_.reset();
      self->delegate_.loadStarted();
      break;
    case WEBKIT_LOAD_FINISHED:
      if (self->lastLoadFailed_) {
        self->lastLoadFailed_ = false;
        break;
      }
      self->delegate_.loadFinished();
      break;
    default: break;
  }
}

// The delegate hears of quiet failures too, but without a message, so it can end its loading state
// and show nothing.
gboolean WebKitFinderView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char*, GError* error, gpointer data) {
  auto* self = static_cast<WebKitFinderView*>(data);
  self->lastLoadFailed_ = true;
  FinderLoadFailure failure;
  if (!isQuietFailure(error)) failure.message = error->message;
  self->delegate_.loadFailed(failure);
  // WebKit's own error page would load as a page of its own at the failed
  // address, with load events and a visit of its own.
  return TRUE;
}

void WebKitFinderView::onTitleChanged(WebKitWebView*, GParamSpec*, gpointer data) {
  static_cast<WebKitFinderView*>(data)->delegate_.titleChanged();
}

// Answers a proxy's challenge with the stored credentials, once per load. Say the proxy asks with
// realm "office": the credentials go out and the realm is kept. A second proxy challenge in that
// load is cancelled, and so is a site challenge with realm "office"; a site challenge with realm
// "members" returns FALSE and gets WebKit's own handling.
gboolean WebKitFinderView::onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* self = static_cast<WebKitFinderView*>(data);
  const std::string realm = text(webkit_authentication_request_get_realm(request));
  if (!webkit_authentication_request_is_for_proxy(request)) {
    // A proxy refusing the answer may say so as the site would; the user
    // cannot answer for the proxy here, so that ends the load.
    if (!self->answeredProxyRealm_ || *self->answeredProxyRealm_ != realm) return FALSE;
    webkit_authentication_request_cancel(request);
    return TRUE;
  }
  // Points into the proxy module's storage, which a proxy change rewrites, so it is used at once
  // and not kept.
  const auto* credentials = WebKitNetworkProxy::credentials();
  // Once only: a refused answer is not tried again and again.
  if (!credentials || self->answeredProxyRealm_ || webkit_authentication_request_is_retry(request)) {
    webkit_authentication_request_cancel(request);
    return TRUE;
  }
  self->answeredProxyRealm_ = realm;
  // Kept by no one: the next challenge (after a password change, say) asks
  // again instead of trying a stored one.
  auto* credential = webkit_credential_new(credentials->username.c_str(), credentials->password.c_str(),
                                           WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
  // The request takes a copy of the credential, so ours is freed right after.
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  return TRUE;
}

// C linkage keeps the symbol name unmangled and the visibility exports it, so it can be looked up
// by name. The caller owns the returned view and must keep the delegate alive as long as it.
extern "C" __attribute__((visibility("default"))) WebEngine::FinderView* velmora_web_engine_create_finder_view(
    const WebEngine::FinderViewSettings& settings, FinderWebViewDelegate& delegate) {
  return new WebKitFinderView(settings, delegate);
}
