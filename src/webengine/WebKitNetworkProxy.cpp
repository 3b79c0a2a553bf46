#include "webengine/WebKitNetworkProxy.h"

#include <optional>

#include <webkit/webkit.h>

namespace WebKitNetworkProxy {

namespace {

std::optional<WebEngine::ProxyCredentials>& storedCredentials() {
  static std::optional<WebEngine::ProxyCredentials> credentials;
  return credentials;
}

}  // namespace

const WebEngine::ProxyCredentials* credentials() {
  const auto& stored = storedCredentials();
  return stored ? &*stored : nullptr;
}

}  // namespace WebKitNetworkProxy

extern "C" __attribute__((visibility("default"))) void velmora_web_engine_set_network_proxy(
    const std::string* uri, const WebEngine::ProxyCredentials* credentials) {
  auto* session = webkit_network_session_get_default();
  auto& stored = WebKitNetworkProxy::storedCredentials();
  if (credentials) {
    stored = *credentials;
  } else {
    stored.reset();
  }
  if (!uri) {
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
    return;
  }
  auto* settings = webkit_network_proxy_settings_new(uri->c_str(), nullptr);
  webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}
