#pragma once

#include "V3E8Vadazoz/engine/ProxyPasswordStore.h"

// The proxy's password in the Secret Service (the desktop keyring, through
// libsecret): one item of the schema "Velmora.V3E8Vadazoz.Proxy" with the
// attributes service "Velmora.V3E8Vadazoz.Proxy" and account "proxy", in the
// default collection. Safe on any thread.
class SecretProxyPasswordStore final : public ProxyPasswordStore {
public:
  static constexpr const char* schemaName = "Velmora.V3E8Vadazoz.Proxy";
  static constexpr const char* service = "Velmora.V3E8Vadazoz.Proxy";
  static constexpr const char* account = "proxy";
  static constexpr const char* label = "Velmora stream finder proxy password";

  std::optional<std::string> read() override;
  bool write(const std::string& password) override;
  bool remove() override;
};
