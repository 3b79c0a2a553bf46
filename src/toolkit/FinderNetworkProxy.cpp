/*
 * Turns the optional configuration into two pointers for the WebKit module: none gives two nulls,
 * and a missing user name gives null credentials, even if a password is set. A user name alone
 * goes with an empty password.
 */
#include "toolkit/FinderNetworkProxy.h"

#include "toolkit/FinderWebEngine.h"
#include "toolkit/LoadableModule.h"

namespace FinderNetworkProxy {

void apply(const std::optional<Configuration>& configuration) {
  static const auto set = reinterpret_cast<WebEngine::SetNetworkProxy>(
      LoadableModule::symbol("velmora-webengine.so", WebEngine::setNetworkProxySymbol));
  if (!set) return;
  if (!configuration) {
    set(nullptr, nullptr);
    return;
  }
  if (!configuration->username) {
    set(&configuration->uri, nullptr);
    return;
  }
  const WebEngine::ProxyCredentials credentials{*configuration->username, configuration->password.value_or("")};
  set(&configuration->uri, &credentials);
}

}  // namespace FinderNetworkProxy
