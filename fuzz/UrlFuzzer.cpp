// Url parsing, resolution and accessors on arbitrary bytes. Besides memory and
// undefined-behaviour faults, it aborts when a parsed address breaks a rule
// callers rely on: its text is plain printable ASCII and reads back unchanged;
// its host holds no control character, a host in brackets is a real IPv6
// address, and a web address names the host libsoup would contact.
//
// Input: the whole input as a reference, resolved against a fixed base; when
// it holds a newline, also the part after the first newline resolved against
// the part before it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <netinet/in.h>

#include "FuzzCheck.h"
#include "platform/GLibPtr.h"
#include "platform/Url.h"

namespace {

bool isPlainAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Asks GLib's own character tables rather than Url's rule, so a slip in that
// rule cannot hide here. Text that is no UTF-8 counts as holding one.
bool holdsControlCharacter(std::string_view text) {
  const char* end = text.data() + text.size();
  for (const char* at = text.data(); at < end; at = g_utf8_next_char(at)) {
    const gunichar character = g_utf8_get_char_validated(at, end - at);
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) return true;
    if (g_unichar_type(character) == G_UNICODE_CONTROL) return true;
  }
  return false;
}

// The host as it stands between the brackets of an IP literal, or absent when
// the authority holds a registered name or there is none.
std::optional<std::string_view> bracketedHost(const Url& url) {
  std::string_view text = url.absoluteString();
  if (url.hasScheme()) text.remove_prefix(url.scheme().size() + 1);
  if (!text.starts_with("//")) return std::nullopt;
  text.remove_prefix(2);
  std::string_view authority = text.substr(0, text.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.starts_with('[')) return std::nullopt;
  const auto close = authority.find(']');
  if (close == std::string_view::npos) return authority.substr(1);
  return authority.substr(1, close - 1);
}

void checkHost(const Url& url) {
  const std::string& text = url.absoluteString();
  const auto host = url.host();
  if (host) FUZZ_CHECK(!holdsControlCharacter(*host), text);

  if (const auto literal = bracketedHost(url)) {
    const std::string address(literal->substr(0, literal->find('%')));
    in6_addr parsed;
    FUZZ_CHECK(inet_pton(AF_INET6, address.c_str(), &parsed) == 1, text);
  }

  // What SoupHttpClient hands libsoup, read the way libsoup reads it: the
  // host it connects to must be the one Velmora checked. libsoup may refuse
  // an address Url takes (user information that decodes to no UTF-8 text, an
  // IP address written with escapes); the client then reports an invalid
  // address and contacts nothing.
  if (!url.isWebURL()) return;
  const GUriPtr uri(g_uri_parse(text.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
  if (!uri) return;
  const char* contacted = g_uri_get_host(uri.get());
  if (contacted == nullptr || *contacted == '\0') {
    FUZZ_CHECK(!host.has_value(), text);
  } else {
    FUZZ_CHECK(host.has_value() && *host == contacted, text);
  }
}

void checkAccessors(const Url& url) {
  const std::string& text = url.absoluteString();
  FUZZ_CHECK(isPlainAscii(text), text);

  const auto scheme = url.scheme();
  FUZZ_CHECK(url.hasScheme() == !scheme.empty(), text);
  FUZZ_CHECK(text.starts_with(scheme), text);
  if (url.isWebURL() || url.isFileURL()) FUZZ_CHECK(url.hasScheme(), text);

  checkHost(url);
  if (const auto port = url.port()) FUZZ_CHECK(*port >= 0 && *port <= 65535, text);

  FUZZ_CHECK(contains(text, url.encodedPath()), text);
  if (const auto query = url.encodedQuery()) FUZZ_CHECK(contains(text, *query), text);
  if (const auto fragment = url.encodedFragment()) {
    FUZZ_CHECK(text.ends_with(std::string("#").append(*fragment)), text);
  }
  (void)url.queryItems();
  (void)url.path();
  (void)url.filePath();

  const auto components = url.pathComponents();
  const auto last = url.lastPathComponent();
  FUZZ_CHECK(last == (components.empty() ? std::string() : components.back()), text);
  const auto extension = url.pathExtension();
  const auto stem = url.lastPathComponentDeletingExtension();
  if (!extension.empty()) FUZZ_CHECK(stem + "." + extension == last, text);
}

// An address that parsed must read back to itself, through both parse forms.
void checkReparses(const Url& url, const Url& base) {
  const std::string& text = url.absoluteString();
  const auto again = Url::parse(text);
  FUZZ_CHECK(again.has_value(), text);
  FUZZ_CHECK(again->absoluteString() == text, text);
  if (url.hasScheme()) {
    const auto resolved = Url::parse(text, base);
    FUZZ_CHECK(resolved.has_value(), text);
    FUZZ_CHECK(resolved->absoluteString() == text, text);
  }
}

void checkAddress(std::string_view input, const Url& base) {
  if (const auto url = Url::parse(input)) {
    checkAccessors(*url);
    checkReparses(*url, base);
  }
  if (const auto resolved = Url::parse(input, base)) {
    FUZZ_CHECK(resolved->hasScheme(), resolved->absoluteString());
    checkAccessors(*resolved);
    checkReparses(*resolved, base);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const Url fixedBase = *Url::parse("https://user@example.com:8443/a/b/c.m3u?x=1&y#top");

  checkAddress(input, fixedBase);

  if (const auto newline = input.find('\n'); newline != std::string_view::npos) {
    if (const auto base = Url::parse(input.substr(0, newline)); base && base->hasScheme()) {
      checkAddress(input.substr(newline + 1), *base);
    }
  }

  if (input.starts_with('/')) {
    if (const auto file = Url::fromFilePath(input)) {
      FUZZ_CHECK(file->isFileURL(), file->absoluteString());
      FUZZ_CHECK(file->filePath().has_value(), file->absoluteString());
      checkAccessors(*file);
      checkReparses(*file, fixedBase);
    }
  }
  return 0;
}
