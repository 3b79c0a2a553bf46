#pragma once

#include <optional>
#include <string>

// The network settings the finder's web views load through (the web
// engine's default network session). Main thread only.
class ProxySettingsTarget {
public:
  virtual ~ProxySettingsTarget() = default;

  // Sends the traffic through the proxy at `proxyUri`
  // ("socks5://[user:password@]host:port" or "http://…", the user
  // information percent-escaped), or, when absent, back to the system's
  // proxy settings.
  virtual void apply(const std::optional<std::string>& proxyUri) = 0;
};
