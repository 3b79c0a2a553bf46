#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "V3E8Vadazoz/engine/ProxyPasswordStore.h"
#include "V3E8Vadazoz/engine/ProxySettingsTarget.h"
#include "V3E8Vadazoz/engine/WebViewRegistry.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

// The finder's proxy: its settings, stored at every assignment (the password
// in the keyring, never in the settings), and applied to the web views'
// network session. Main thread only.
//
// Each setter runs the change handling also when the value is unchanged:
// store, then, for isEnabled always and for the others only while enabled,
// apply and reload the registered views that show a page. The proxy is used
// only when it is effective: enabled, with a valid host and a port from 1 to
// 65535; otherwise the system's settings apply.
//
// Keyring calls run in order on a serial queue. At start the password is read
// there, so the first pages load without it; a password still found in the
// settings (where older versions kept it) is moved into the keyring first,
// and leaves the settings only once the keyring has taken it.
class SnifferProxyManager : public ObservableObject {
public:
  enum class ProxyType { socks5, http };
  // "SOCKS5" and "HTTP / HTTPS": what is stored and shown.
  static const char* rawValue(ProxyType type);

  static constexpr const char* enabledKey = "NUVProxyEnabled";
  static constexpr const char* typeKey = "NUVProxyType";
  static constexpr const char* hostKey = "NUVProxyHost";
  static constexpr const char* portKey = "NUVProxyPort";
  static constexpr const char* usernameKey = "NUVProxyUsername";
  // Where older versions kept the password.
  static constexpr const char* legacyPasswordKey = "NUVProxyPassword";
  static constexpr std::int64_t defaultPort = 1080;

  SnifferProxyManager(UserDefaults& defaults, ProxyPasswordStore& passwords, ProxySettingsTarget& target,
                      Scheduler& scheduler = Scheduler::main());
  // Finishes the keyring calls queued.
  ~SnifferProxyManager() override;

  // Changed only through the setters below.
  Published<bool> isEnabled;
  Published<ProxyType> proxyType;
  Published<std::string> host;
  Published<std::string> portString;
  Published<std::string> username;
  Published<std::string> password;
  // Whether a proxy is in use: what the status symbol and badge show.
  Published<bool> isEffective;

  void setEnabled(bool enabled);
  void setProxyType(ProxyType type);
  void setHost(std::string text);
  void setPortString(std::string text);
  void setUsername(std::string text);
  // An empty password removes the keyring item.
  void setPassword(std::string text);
  // Type, host, port, then empty credentials, each assigned as by its setter.
  void applyPreset(ProxyType type, std::string presetHost, std::int64_t presetPort);

  void registerWebView(const std::shared_ptr<RegisteredWebView>& view);
  void unregisterWebView(const RegisteredWebView& view);

  // portString read as a number: trimmed, an optional sign and ASCII digits
  // within 64 bits; anything else, or nothing, is defaultPort.
  std::int64_t port() const { return parsedPort(portString.get()); }
  static std::int64_t parsedPort(std::string_view text);
  // The host to contact for `text`: trimmed, an IP address, or a name of
  // letters, digits, points and hyphens in its ASCII form. Absent for
  // anything else, which counts as no host.
  static std::optional<std::string> validHost(std::string_view text);
  // The proxy's address while it is effective.
  std::optional<std::string> proxyUri() const;

  struct Credential {
    std::string username;
    std::string password;
  };
  // What to answer a proxy's request for credentials with, while effective:
  // present when the trimmed user name is non-empty; the user name as typed.
  std::optional<Credential> credential() const;

  // At exit: waits for the keyring calls under way and queued.
  void finishPendingWrites() { keyring_.drain(); }

private:
  enum class Reload { no, yes };
  void apply(Reload reload);
  void applyIfEnabled();
  void startReadingPassword();

  UserDefaults& defaults_;
  ProxyPasswordStore& passwords_;
  ProxySettingsTarget& target_;
  WebViewRegistry views_;
  SerialQueue keyring_;
  // The user set a password before the one stored was read.
  bool passwordAssigned_ = false;
  Lifetime lifetime_;
};
