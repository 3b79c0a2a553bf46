#pragma once

#include <optional>
#include <string>

// The proxy of WebKit's default network session: every finder view and every
// embedded player goes through it. WebKit is loaded with the first call.
// Main thread only.
namespace FinderNetworkProxy {

struct Configuration {
  // "socks5://[user:password@]host:port" or "http://[user:password@]host:port",
  // user and password percent-encoded. Handed to WebKit only, never logged
  // or shown. A SOCKS5 proxy gets the user information with the address; an
  // HTTP proxy gets it as the answer to its challenge.
  std::string uri;
  // The answer to an HTTP proxy's challenge when the address has none (or
  // another). A challenge is answered once per load: a refused answer fails
  // the load instead of being tried again and again.
  std::optional<std::string> username;
  std::optional<std::string> password;
};

// None: the system's own proxy settings (what the views had without one).
// Loads the views are asked for after the call go the new way: WebKit takes
// the change later, and the views hold them back until then. What a page
// already shown asks for meanwhile may still go the old way.
void apply(const std::optional<Configuration>& configuration);

}  // namespace FinderNetworkProxy
