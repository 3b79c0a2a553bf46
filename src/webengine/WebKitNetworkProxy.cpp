#include "webengine/WebKitNetworkProxy.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <webkit/webkit.h>

#include "platform/GLibPtr.h"

namespace WebKitNetworkProxy {

namespace {

std::optional<WebEngine::ProxyCredentials>& storedCredentials() {
  static std::optional<WebEngine::ProxyCredentials> credentials;
  return credentials;
}

struct Changes {
  unsigned sent = 0;
  unsigned taken = 0;
  std::vector<std::function<void()>> waiting;
};

Changes& changes() {
  static Changes state;
  return state;
}

void onTaken(GObject* manager, GAsyncResult* result, gpointer data) {
  // Failed or not, the answer came after the change: a network process
  // started anew is handed the session's current proxy.
  webkit_cookie_manager_get_accept_policy_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
  auto& state = changes();
  state.taken = std::max(state.taken, GPOINTER_TO_UINT(data));
  if (state.taken != state.sent) return;
  auto waiting = std::move(state.waiting);
  state.waiting.clear();
  for (auto& then : waiting) then();
}

// The network process answers its messages in the order sent, so the answer
// to a question asked after the change says that the change is in effect.
void confirmChange(WebKitNetworkSession* session) {
  auto& state = changes();
  ++state.sent;
  webkit_cookie_manager_get_accept_policy(webkit_network_session_get_cookie_manager(session), nullptr, &onTaken,
                                          GUINT_TO_POINTER(state.sent));
}

// The user information an address carries, decoded; none without a user.
std::optional<WebEngine::ProxyCredentials> addressCredentials(const std::string& uri) {
  char* rawUser = nullptr;
  char* rawPassword = nullptr;
  const bool split = g_uri_split_with_user(uri.c_str(), G_URI_FLAGS_HAS_PASSWORD, nullptr, &rawUser, &rawPassword,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  const GCharPtr user(rawUser);
  const GCharPtr password(rawPassword);
  if (!split || !user || !*user) return std::nullopt;
  return WebEngine::ProxyCredentials{user.get(), password ? password.get() : ""};
}

// The address WebKit is given. An HTTP proxy's user information makes
// libsoup send plain requests to the proxy as if it were the site, so it is
// left out and the challenge answered instead; SOCKS5 takes it from the
// address.
std::string sessionAddress(const std::string& uri) {
  const GUriPtr parsed(
      g_uri_parse(uri.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED), nullptr));
  if (!parsed) return uri;
  if (!g_uri_get_user(parsed.get()) || g_ascii_strcasecmp(g_uri_get_scheme(parsed.get()), "socks5") == 0) return uri;
  const GCharPtr joined(g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(parsed.get()), nullptr,
                                   g_uri_get_host(parsed.get()), g_uri_get_port(parsed.get()),
                                   g_uri_get_path(parsed.get()), g_uri_get_query(parsed.get()),
                                   g_uri_get_fragment(parsed.get())));
  return joined.get();
}

}  // namespace

const WebEngine::ProxyCredentials* credentials() {
  const auto& stored = storedCredentials();
  return stored ? &*stored : nullptr;
}

bool changing() { return changes().taken != changes().sent; }

void whenApplied(std::function<void()> then) {
  if (!changing()) {
    then();
    return;
  }
  changes().waiting.push_back(std::move(then));
}

}  // namespace WebKitNetworkProxy

extern "C" __attribute__((visibility("default"))) void velmora_web_engine_set_network_proxy(
    const std::string* uri, const WebEngine::ProxyCredentials* credentials) {
  auto* session = webkit_network_session_get_default();
  auto& stored = WebKitNetworkProxy::storedCredentials();
  // libsoup answers an HTTP proxy's challenge with nothing of the address's
  // own; the views answer it with these.
  if (credentials) {
    stored = *credentials;
  } else if (uri) {
    stored = WebKitNetworkProxy::addressCredentials(*uri);
  } else {
    stored.reset();
  }
  if (!uri) {
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
  } else {
    const std::unique_ptr<WebKitNetworkProxySettings, GLibFree<webkit_network_proxy_settings_free>> settings(
        webkit_network_proxy_settings_new(WebKitNetworkProxy::sessionAddress(*uri).c_str(), nullptr));
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings.get());
  }
  WebKitNetworkProxy::confirmChange(session);
}
