#include "platform/Url.h"

#include <array>

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>

#include "platform/GLibPtr.h"
#include "platform/Text.h"

// The scanner below handles the common case (already clean ASCII text) with a
// single copy; it splits RFC 3986 components at their first delimiter and
// only rewrites what a URL cannot hold. GLib converts international hosts.

namespace {

// Byte classes. A byte with no flag is copied as it is.
enum : std::uint8_t {
  rejected = 1 << 0,     // control characters: never part of an address
  needsEncoding = 1 << 1,
  percentSign = 1 << 2,
  slash = 1 << 3,
  questionMark = 1 << 4,
  numberSign = 1 << 5,
  atSign = 1 << 6,
};

constexpr std::array<std::uint8_t, 256> byteClasses = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = rejected;
  table[0x7F] = rejected;
  for (int c = 0x80; c < 0x100; ++c) table[c] = needsEncoding;
  for (unsigned char c : std::string_view(" \"<>\\^`{|}")) table[c] = needsEncoding;
  table['%'] = percentSign;
  table['/'] = slash;
  table['?'] = questionMark;
  table['#'] = numberSign;
  table['@'] = atSign;
  return table;
}();

// Characters a registered host name may hold as they are (RFC 3986 reg-name).
constexpr std::array<bool, 256> hostCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (unsigned char c : std::string_view("-._~!$&'()*+,;=")) table[c] = true;
  return table;
}();

// Longest international host handed to the converter; DNS names are far shorter.
constexpr std::size_t longestInternationalHost = 1024;
// "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", the longest IPv6 text.
constexpr std::size_t longestIpv6Address = 45;

constexpr bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr bool isSchemeCharacter(char c) {
  return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isEscapeAt(std::string_view text, std::size_t i) {
  return text.size() - i >= 3 && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
}

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const char escape[3] = {'%', digits[byte >> 4], digits[byte & 0x0F]};
  out.append(escape, 3);
}

// Index of the ':' that ends the scheme, or 0 when the text has none.
std::size_t schemeLength(std::string_view text) {
  if (text.empty() || !isAlpha(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ':') return i;
    if (!isSchemeCharacter(text[i])) return 0;
  }
  return 0;
}

// Copies text[begin, ...) to `out` up to the first byte in `stopAt`, escaping
// what an address cannot hold. Returns the stop position, or npos when the
// text holds a control character.
std::size_t appendComponent(std::string& out, std::string_view text, std::size_t begin,
                            std::uint8_t stopAt, std::uint8_t alsoEscape = 0) {
  std::size_t run = begin;
  std::size_t i = begin;
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::uint8_t kind = byteClasses[byte];
    if (kind == 0) continue;
    if (kind & stopAt) break;
    if (kind & rejected) return std::string_view::npos;
    if (kind & percentSign) {
      if (isEscapeAt(text, i)) {
        i += 2;
        continue;
      }
    } else if (!(kind & (needsEncoding | alsoEscape))) {
      continue;
    }
    out.append(text, run, i - run);
    appendEscaped(out, byte);
    run = i + 1;
  }
  out.append(text, run, i - run);
  return i;
}

// A registered name as it may stand in the text: host characters and valid
// escapes. Sets `international` when it holds non-ASCII bytes.
bool isValidRegisteredName(std::string_view host, bool& international) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    const auto byte = static_cast<unsigned char>(host[i]);
    if (hostCharacters[byte]) continue;
    if (byte == '%' && isEscapeAt(host, i)) {
      i += 2;
      continue;
    }
    if (byte < 0x80) return false;
    international = true;
  }
  return true;
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// C0 controls, DELETE, and the C1 controls (U+0080 to U+009F) in UTF-8 text.
bool holdsControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// Whether escaped text decodes to UTF-8 without control characters: a host
// is looked up by what it decodes to, and no name holds those.
bool decodesToHostText(std::string_view text) {
  const auto decoded = Text::percentDecoded(text);
  return decoded && !holdsControlCharacter(*decoded);
}

// An IPv6 address, optionally with a zone ("fe80::1%25eth0"). The address
// must be one the system reads, so "[:]" or nine groups are no host at all.
bool isValidIpLiteral(std::string_view literal) {
  const std::size_t zoneAt = literal.find('%');
  const std::string_view address = literal.substr(0, zoneAt);
  if (address.size() > longestIpv6Address) return false;
  // Checked first, as a NUL would end the text the system reads early.
  for (char c : address) {
    if (!isHexDigit(c) && c != ':' && c != '.') return false;
  }
  const std::string terminated(address);
  in6_addr parsed;
  if (inet_pton(AF_INET6, terminated.c_str(), &parsed) != 1) return false;
  if (zoneAt == std::string_view::npos) return true;
  const std::string_view zone = literal.substr(zoneAt);
  if (!zone.starts_with("%25") || zone.size() == 3) return false;
  for (std::size_t i = 3; i < zone.size(); ++i) {
    const char c = zone[i];
    if (c == '%' && isEscapeAt(zone, i)) {
      i += 2;
    } else if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != '_' && c != '~') {
      return false;
    }
  }
  return decodesToHostText(zone.substr(3));
}

// Parses "123" as a port number; empty text is a valid, absent port.
bool readPort(std::string_view digits, std::int32_t& port) {
  if (digits.empty()) return true;
  std::int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > 65535) return false;
  }
  port = value;
  return true;
}

std::string decodedOrRaw(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  auto decoded = Text::percentDecoded(text);
  return decoded ? std::move(*decoded) : std::string(text);
}

// RFC 3986 section 5.2.4, in one pass: each ".." removes only what an earlier
// step appended, so the whole stays linear.
std::string removeDotSegments(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  const auto dropLastSegment = [&out] {
    const std::size_t slashAt = out.rfind('/');
    out.resize(slashAt == std::string::npos ? 0 : slashAt);
  };
  std::size_t i = 0;
  while (i < path.size()) {
    const std::string_view rest = path.substr(i);
    if (rest.starts_with("../")) {
      i += 3;
    } else if (rest.starts_with("./") || rest.starts_with("/./")) {
      i += 2;
    } else if (rest == "/.") {
      out += '/';
      break;
    } else if (rest.starts_with("/../")) {
      i += 3;
      dropLastSegment();
    } else if (rest == "/..") {
      dropLastSegment();
      out += '/';
      break;
    } else if (rest == "." || rest == "..") {
      break;
    } else {
      const std::size_t next = path.find('/', i + 1);
      const std::size_t end = next == std::string_view::npos ? path.size() : next;
      out.append(path, i, end - i);
      i = end;
    }
  }
  return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  // Offsets are 32 bits, and escaping can triple the length.
  if (text.empty() || text.size() >= absent / 3) return std::nullopt;
  Url url;
  std::string& out = url.text_;
  out.reserve(text.size());

  std::size_t i = schemeLength(text);
  if (i > 0) {
    url.schemeEnd_ = static_cast<std::uint32_t>(i);
    out.append(text, 0, ++i);
  }

  if (text.substr(i).starts_with("//")) {
    out += "//";
    i = url.appendAuthority(text, i + 2);
    if (i == std::string_view::npos) return std::nullopt;
  }

  url.pathBegin_ = static_cast<std::uint32_t>(out.size());
  i = appendComponent(out, text, i, questionMark | numberSign);
  if (i == std::string_view::npos) return std::nullopt;
  url.pathEnd_ = static_cast<std::uint32_t>(out.size());

  if (i < text.size() && text[i] == '?') {
    out += '?';
    url.queryBegin_ = static_cast<std::uint32_t>(out.size());
    i = appendComponent(out, text, i + 1, numberSign);
    if (i == std::string_view::npos) return std::nullopt;
  }
  if (i < text.size() && text[i] == '#') {
    out += '#';
    url.fragmentBegin_ = static_cast<std::uint32_t>(out.size());
    // Only the first "#" starts the fragment; any later one is data.
    i = appendComponent(out, text, i + 1, 0, numberSign);
    if (i == std::string_view::npos) return std::nullopt;
  }
  return url;
}

// Copies the authority that starts at `begin` (after "//"): user information
// escaped like a path, the host and port validated. Returns where the path
// starts, or npos when the authority forms no address.
std::size_t Url::appendAuthority(std::string_view text, std::size_t begin) {
  std::size_t end = begin;
  while (end < text.size() && !(byteClasses[static_cast<unsigned char>(text[end])] &
                                (slash | questionMark | numberSign))) {
    ++end;
  }
  const std::string_view authority = text.substr(begin, end - begin);
  std::size_t hostStart = 0;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    // The last "@" ends the user information. An earlier one is escaped, as
    // it is data: a reader that splits at the first "@" (libsoup does) then
    // finds the same host as host() does.
    const std::size_t stop = appendComponent(text_, authority.substr(0, at), 0, 0, atSign);
    if (stop == std::string_view::npos) return stop;
    text_ += '@';
    hostStart = at + 1;
  }
  std::string_view hostAndPort = authority.substr(hostStart);
  std::string_view host;
  std::string_view portText;
  bool ipLiteral = false;
  if (hostAndPort.starts_with('[')) {
    const std::size_t close = hostAndPort.find(']');
    if (close == std::string_view::npos) return std::string_view::npos;
    host = hostAndPort.substr(1, close - 1);
    const std::string_view after = hostAndPort.substr(close + 1);
    if (!after.empty() && after[0] != ':') return std::string_view::npos;
    if (!isValidIpLiteral(host)) return std::string_view::npos;
    portText = after.empty() ? after : after.substr(1);
    ipLiteral = true;
  } else {
    const std::size_t colon = hostAndPort.find(':');
    host = hostAndPort.substr(0, colon);
    if (colon != std::string_view::npos) portText = hostAndPort.substr(colon + 1);
  }
  if (!readPort(portText, port_)) return std::string_view::npos;

  if (ipLiteral) text_ += '[';
  hostBegin_ = static_cast<std::uint32_t>(text_.size());
  if (ipLiteral) {
    text_.append(host);
  } else if (!appendRegisteredName(host)) {
    return std::string_view::npos;
  }
  hostEnd_ = static_cast<std::uint32_t>(text_.size());
  if (ipLiteral) text_ += ']';
  // The port stays as written (":", ":080"); it was checked above.
  text_.append(hostAndPort.substr(ipLiteral ? host.size() + 2 : host.size()));
  return end;
}

// A registered name as written, or in its ASCII form when it is
// international, written out or escaped.
bool Url::appendRegisteredName(std::string_view host) {
  bool international = false;
  if (!isValidRegisteredName(host, international)) return false;
  if (international) return appendInternationalHost(host);
  if (host.find('%') == std::string_view::npos) {
    text_.append(host);
    return true;
  }
  // A resolver is handed the decoded name, converted to ASCII, so an escaped
  // international name is held that way too and host() is what is contacted.
  const auto decoded = Text::percentDecoded(host);
  if (!decoded || holdsControlCharacter(*decoded)) return false;
  if (!isAscii(*decoded)) return appendInternationalHost(*decoded);
  text_.append(host);
  return true;
}

// International names are written in their ASCII (punycode) form, which is
// what a resolver and a server expect. Escapes mixed into such a name have no
// punycode form, so they are refused.
bool Url::appendInternationalHost(std::string_view host) {
  if (host.size() > longestInternationalHost || host.find('%') != std::string_view::npos ||
      !Text::isValidUtf8(host)) {
    return false;
  }
  const std::string terminated(host);
  const GCharPtr ascii(g_hostname_to_ascii(terminated.c_str()));
  if (ascii == nullptr) return false;
  const std::string_view converted(ascii.get());
  bool stillInternational = false;
  const bool valid = !converted.empty() && isValidRegisteredName(converted, stillInternational) &&
                     !stillInternational;
  if (valid) text_.append(converted);
  return valid;
}

std::optional<Url> Url::parse(std::string_view text, const Url& base) {
  auto reference = parse(text);
  if (!reference || reference->hasScheme() || !base.hasScheme()) return reference;
  return resolve(*reference, base);
}

// RFC 3986 section 5.2.2 for a reference without a scheme.
std::optional<Url> Url::resolve(const Url& reference, const Url& base) {
  std::string out;
  out.reserve(base.text_.size() + reference.text_.size());
  out.append(base.scheme());
  out += ':';
  std::string path;
  std::optional<std::string_view> query = reference.encodedQuery();
  const Url& authoritySource = reference.hasAuthority() ? reference : base;
  if (authoritySource.hasAuthority()) {
    out += "//";
    out.append(authoritySource.encodedAuthority());
  }
  const std::string_view referencePath = reference.encodedPath();
  if (reference.hasAuthority() || referencePath.starts_with('/')) {
    path = removeDotSegments(referencePath);
  } else if (referencePath.empty()) {
    path = base.encodedPath();
    if (!query) query = base.encodedQuery();
  } else {
    const std::string_view basePath = base.encodedPath();
    std::string merged;
    if (base.hasAuthority() && basePath.empty()) {
      merged = "/";
    } else if (const std::size_t slashAt = basePath.rfind('/'); slashAt != std::string_view::npos) {
      merged = basePath.substr(0, slashAt + 1);
    }
    merged.append(referencePath);
    path = removeDotSegments(merged);
  }
  // Without an authority, a path starting "//" would read back as one.
  if (!authoritySource.hasAuthority() && path.starts_with("//")) out += "/.";
  out.append(path);
  if (query) {
    out += '?';
    out.append(*query);
  }
  if (const auto fragment = reference.encodedFragment()) {
    out += '#';
    out.append(*fragment);
  }
  return parse(out);
}

std::optional<Url> Url::fromFilePath(std::string_view absolutePath) {
  if (!absolutePath.starts_with('/') || absolutePath.find('\0') != std::string_view::npos ||
      absolutePath.size() >= absent / 3 - 8) {
    return std::nullopt;
  }
  static constexpr std::array<bool, 256> plain = [] {
    std::array<bool, 256> table = hostCharacters;
    for (unsigned char c : std::string_view("/:@")) table[c] = true;
    return table;
  }();
  std::string text = "file://";
  text.reserve(text.size() + absolutePath.size());
  for (char c : absolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    if (plain[byte]) {
      text += c;
    } else {
      appendEscaped(text, byte);
    }
  }
  return parse(text);
}

std::string_view Url::scheme() const {
  return std::string_view(text_).substr(0, schemeEnd_);
}

bool Url::isFileURL() const { return Text::equalsIgnoringAsciiCase(scheme(), "file"); }

bool Url::isWebURL() const {
  return Text::equalsIgnoringAsciiCase(scheme(), "http") ||
         Text::equalsIgnoringAsciiCase(scheme(), "https");
}

bool Url::hasAuthority() const { return hostBegin_ != absent; }

std::string_view Url::encodedAuthority() const {
  if (!hasAuthority()) return {};
  const std::size_t begin = hasScheme() ? schemeEnd_ + 3 : 2;
  return std::string_view(text_).substr(begin, pathBegin_ - begin);
}

std::optional<std::string> Url::host() const {
  if (hostBegin_ == absent || hostBegin_ == hostEnd_) return std::nullopt;
  return decodedOrRaw(std::string_view(text_).substr(hostBegin_, hostEnd_ - hostBegin_));
}

std::optional<int> Url::port() const {
  if (port_ < 0) return std::nullopt;
  return port_;
}

std::string_view Url::encodedPath() const {
  return std::string_view(text_).substr(pathBegin_, pathEnd_ - pathBegin_);
}

std::optional<std::string_view> Url::encodedQuery() const {
  if (queryBegin_ == absent) return std::nullopt;
  const std::size_t end = fragmentBegin_ == absent ? text_.size() : fragmentBegin_ - 1;
  return std::string_view(text_).substr(queryBegin_, end - queryBegin_);
}

std::optional<std::string_view> Url::encodedFragment() const {
  if (fragmentBegin_ == absent) return std::nullopt;
  return std::string_view(text_).substr(fragmentBegin_);
}

std::string Url::path() const {
  std::string_view encoded = encodedPath();
  while (encoded.size() > 1 && encoded.back() == '/') encoded.remove_suffix(1);
  return decodedOrRaw(encoded);
}

std::vector<std::string> Url::pathComponents() const {
  const std::string_view encoded = encodedPath();
  std::vector<std::string> components;
  if (encoded.starts_with('/')) components.emplace_back("/");
  std::size_t begin = 0;
  while (begin < encoded.size()) {
    std::size_t end = encoded.find('/', begin);
    if (end == std::string_view::npos) end = encoded.size();
    // Empty segments ("/a//b") carry no name, so they are left out.
    if (end > begin) components.push_back(decodedOrRaw(encoded.substr(begin, end - begin)));
    begin = end + 1;
  }
  return components;
}

std::string Url::lastPathComponent() const {
  std::string_view encoded = encodedPath();
  if (encoded.empty()) return {};
  while (!encoded.empty() && encoded.back() == '/') encoded.remove_suffix(1);
  if (encoded.empty()) return "/";
  const std::size_t slashAt = encoded.rfind('/');
  return decodedOrRaw(slashAt == std::string_view::npos ? encoded : encoded.substr(slashAt + 1));
}

std::string Url::pathExtension() const {
  const std::string last = lastPathComponent();
  const std::size_t dotAt = last.rfind('.');
  if (dotAt == std::string::npos || dotAt == 0 || dotAt + 1 == last.size()) return {};
  return last.substr(dotAt + 1);
}

std::string Url::lastPathComponentDeletingExtension() const {
  std::string last = lastPathComponent();
  const std::size_t extensionLength = pathExtension().size();
  if (extensionLength > 0) last.resize(last.size() - extensionLength - 1);
  return last;
}

std::vector<Url::QueryItem> Url::queryItems() const {
  std::vector<QueryItem> items;
  const auto query = encodedQuery();
  if (!query || query->empty()) return items;
  std::size_t begin = 0;
  while (begin <= query->size()) {
    std::size_t end = query->find('&', begin);
    if (end == std::string_view::npos) end = query->size();
    const std::string_view piece = query->substr(begin, end - begin);
    const std::size_t equalsAt = piece.find('=');
    QueryItem item{decodedOrRaw(piece.substr(0, equalsAt)), std::nullopt};
    if (equalsAt != std::string_view::npos) item.value = decodedOrRaw(piece.substr(equalsAt + 1));
    items.push_back(std::move(item));
    begin = end + 1;
  }
  return items;
}

// Local paths are bytes, not text: every escape decodes, valid UTF-8 or not.
std::optional<std::string> Url::filePath() const {
  if (!isFileURL()) return std::nullopt;
  std::string_view encoded = encodedPath();
  while (encoded.size() > 1 && encoded.back() == '/') encoded.remove_suffix(1);
  if (!encoded.starts_with('/')) return std::nullopt;
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && isEscapeAt(encoded, i)) {
      const auto high = static_cast<unsigned char>(g_ascii_xdigit_value(encoded[i + 1]));
      const auto low = static_cast<unsigned char>(g_ascii_xdigit_value(encoded[i + 2]));
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}
