#pragma once

#include <optional>
#include <string>

// The proxy of WebKit's default network session: every finder view and every
// embedded player goes through it. WebKit is loaded with the first call.
// Main thread only.
namespace FinderNetworkProxy {

struct Configuration {
  // "socks5://[user:password@]host:port" or "http://[user:password@]host:port".
  // Handed to WebKit only, never logged or shown.
  std::string uri;
  // Answer a proxy's authentication challenge once when the address's own
  // user information does not pass; a second challenge for the same request
  // is refused, so a wrong password fails the load instead of looping.
  std::optional<std::string> username;
  std::optional<std::string> password;
};

// None: the system's own proxy settings (what the views had without one).
void apply(const std::optional<Configuration>& configuration);

}  // namespace FinderNetworkProxy
