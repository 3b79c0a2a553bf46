/*
 * Keeps the proxy settings, their stored copies and the network session in step. The constructor
 * loads the settings and applies them, then reads the password on the keyring queue and applies
 * again if that changes it. Each setter stores its value, updates the published field and goes
 * through apply(), which builds the address with proxyUri(), hands it to the target and reloads
 * the views. proxyUri() is the one place where the enabled flag, host and port are judged
 * together, so unusable input may sit in the fields without reaching the session.
 */
#include "V3E8Vadazoz/engine/SnifferProxyManager.h"

#include <charconv>

#include <glib.h>

#include "V3E8Vadazoz/engine/FinderText.h"
#include "platform/GLibPtr.h"
#include "platform/Text.h"

namespace {

constexpr const char* httpRawValue = "HTTP / HTTPS";

// Absent, zero and negative values become 1080. One above 65535 is kept as text and refused later
// by proxyUri().
std::string storedPortText(std::optional<std::int64_t> stored) {
  return Text::formatInteger(stored && *stored >= 1 ? *stored : SnifferProxyManager::defaultPort);
}

bool isHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// No reserved character is exempted, so '@', ':' or '/' within a user name or password cannot be
// read as a separator: "a:b" becomes "a%3Ab".
std::string escaped(const std::string& text) {
  const GCharPtr escapedText(g_uri_escape_string(text.c_str(), nullptr, FALSE));
  return escapedText ? std::string(escapedText.get()) : std::string();
}

}  // namespace

const char* SnifferProxyManager::rawValue(ProxyType type) { return type == ProxyType::http ? httpRawValue : "SOCKS5"; }

// A stored type other than the HTTP text, or none, reads as SOCKS5. No view can be registered yet,
// so nothing needs a reload.
SnifferProxyManager::SnifferProxyManager(UserDefaults& defaults, ProxyPasswordStore& passwords,
                                         ProxySettingsTarget& target, Scheduler& scheduler)
    : ObservableObject(scheduler),
      isEnabled(*this, defaults.boolean(enabledKey).value_or(false)),
      proxyType(*this, defaults.string(typeKey) == httpRawValue ? ProxyType::http : ProxyType::socks5),
      host(*this, defaults.string(hostKey).value_or("127.0.0.1")),
      portString(*this, storedPortText(defaults.integer(portKey))),
      username(*this, defaults.string(usernameKey).value_or("")),
      password(*this, ""),
      isEffective(*this, false),
      defaults_(defaults),
      passwords_(passwords),
      target_(target),
      keyring_(scheduler) {
  apply(Reload::no);
  startReadingPassword();
}

SnifferProxyManager::~SnifferProxyManager() {
  // Ended before draining, so a completion that still arrives finds its token invalid and leaves
  // the manager alone.
  lifetime_.end();
  keyring_.drain();
}

// The first function runs on the queue and touches only the store and the shared Start; the second
// uses the manager, so it tests the token first. The constructor queues this ahead of any
// setPassword(), whose write therefore comes later and stands.
void SnifferProxyManager::startReadingPassword() {
  struct Start {
    std::optional<std::string> legacy;
    bool moved = false;
    std::optional<std::string> stored;
  };
  auto start = std::make_shared<Start>();
  start->legacy = defaults_.string(legacyPasswordKey);
  keyring_.submit(
      [&passwords = passwords_, start] {
        if (start->legacy && !start->legacy->empty()) start->moved = passwords.write(*start->legacy);
        start->stored = passwords.read();
      },
      [this, token = lifetime_.token(), start] {
        if (!token) return;
        if (start->legacy) {
          // Removed only once the keyring holds it; an empty one holds nothing to keep.
          if (start->moved || start->legacy->empty()) defaults_.remove(legacyPasswordKey);
        }
        if (passwordAssigned_) return;
        // A password that could not be moved is still used for this run, and
        // moved again at the next start.
        const bool useLegacy = start->legacy && !start->legacy->empty();
        if (password.set(useLegacy ? *start->legacy : start->stored.value_or(""))) apply(Reload::no);
      });
}

// The range is not checked here: "-5" gives -5 and "99999" gives 99999, both refused by
// proxyUri(), while "80a" gives 1080.
std::int64_t SnifferProxyManager::parsedPort(std::string_view text) {
  std::string_view digits = Text::trimmedWhitespaceAndNewlines(text);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return defaultPort;
  // One sign is already off, so a second, as in "+-5", fails here.
  for (const char c : digits) {
    if (c < '0' || c > '9') return defaultPort;
  }
  // Read with the sign, so the smallest 64-bit value reads too.
  const std::string number = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return defaultPort;
  return value;
}

std::optional<std::string> SnifferProxyManager::validHost(std::string_view text) {
  std::string trimmed(Text::trimmedWhitespaceAndNewlines(text));
  if (trimmed.size() > 2 && trimmed.front() == '[' && trimmed.back() == ']') {
    const std::string inside = trimmed.substr(1, trimmed.size() - 2);
    // Brackets are accepted only around text with a colon, as IPv6 is written: "[::1]" becomes
    // "::1", but "[name]" is refused.
    if (inside.find(':') == std::string::npos) return std::nullopt;
    trimmed = inside;
  }
  // '%' is refused ahead of the address test, so neither a percent escape nor an IPv6 zone suffix
  // gets through.
  if (trimmed.empty() || trimmed.find('%') != std::string::npos) return std::nullopt;
  if (g_hostname_is_ip_address(trimmed.c_str())) return trimmed;
  auto ascii = FinderText::asciiDomain(trimmed);
  if (!ascii || ascii->empty()) return std::nullopt;
  for (const char c : *ascii) {
    if (!isHostNameCharacter(c)) return std::nullopt;
  }
  return ascii;
}

std::optional<std::string> SnifferProxyManager::proxyUri() const {
  if (!isEnabled.get()) return std::nullopt;
  const auto contacted = validHost(host.get());
  const std::int64_t number = port();
  if (!contacted || number < 1 || number > 65535) return std::nullopt;
  std::string uri = proxyType.get() == ProxyType::http ? "http://" : "socks5://";
  if (const auto given = credential()) uri += escaped(given->username) + ":" + escaped(given->password) + "@";
  // validHost() took off any brackets. A colon left in its result belongs to an IPv6 address and
  // must be kept apart from the one before the port.
  uri += contacted->find(':') != std::string::npos ? "[" + *contacted + "]" : *contacted;
  return uri + ":" + Text::formatInteger(number);
}

std::optional<SnifferProxyManager::Credential> SnifferProxyManager::credential() const {
  if (Text::trimmedWhitespaceAndNewlines(username.get()).empty()) return std::nullopt;
  return Credential{username.get(), password.get()};
}

// The target is told first, also when there is no proxy, so the reloads that follow use the new
// settings. Views without an address or on about:blank are left as they are.
void SnifferProxyManager::apply(Reload reload) {
  const auto uri = proxyUri();
  target_.apply(uri);
  isEffective.set(uri.has_value());
  if (reload == Reload::no) return;
  for (const auto& view : views_.liveViews()) {
    const auto address = view->currentAddress();
    if (address && *address != "about:blank") view->reload();
  }
}

void SnifferProxyManager::applyIfEnabled() {
  if (isEnabled.get()) apply(Reload::yes);
}

void SnifferProxyManager::setEnabled(bool enabled) {
  isEnabled.set(enabled);
  defaults_.setBoolean(enabledKey, enabled);
  // Not applyIfEnabled(), which would do nothing when switching off and leave the old proxy in
  // place.
  apply(Reload::yes);
}

void SnifferProxyManager::setProxyType(ProxyType type) {
  proxyType.set(type);
  defaults_.setString(typeKey, rawValue(type));
  applyIfEnabled();
}

void SnifferProxyManager::setHost(std::string text) {
  // Stored before the next line moves the text away.
  defaults_.setString(hostKey, text);
  host.set(std::move(text));
  applyIfEnabled();
}

void SnifferProxyManager::setPortString(std::string text) {
  // Set first, because port() reads it. The number is what is stored: "abc" stays in the field for
  // this run, but 1080 is stored and shown at the next start.
  portString.set(std::move(text));
  defaults_.setInteger(portKey, port());
  applyIfEnabled();
}

void SnifferProxyManager::setUsername(std::string text) {
  defaults_.setString(usernameKey, text);
  username.set(std::move(text));
  applyIfEnabled();
}

void SnifferProxyManager::setPassword(std::string text) {
  passwordAssigned_ = true;
  // Each keystroke is one write; the queue keeps them in order, so the item
  // always ends as the last text.
  keyring_.submit([&passwords = passwords_, text] {
    if (text.empty()) {
      passwords.remove();
    } else {
      passwords.write(text);
    }
  });
  password.set(std::move(text));
  applyIfEnabled();
}

void SnifferProxyManager::applyPreset(ProxyType type, std::string presetHost, std::int64_t presetPort) {
  setProxyType(type);
  setHost(std::move(presetHost));
  setPortString(Text::formatInteger(presetPort));
  // The empty password also counts as assigned, so a read from the start that is still under way
  // cannot bring the stored one back.
  setUsername("");
  setPassword("");
}

void SnifferProxyManager::registerWebView(const std::shared_ptr<RegisteredWebView>& view) { views_.add(view); }

void SnifferProxyManager::unregisterWebView(const RegisteredWebView& view) { views_.remove(view); }
