/*
 * Recognises a video address by its host and path, and turns the id found there back into the
 * address of the embeddable page. from() is a chain of tests in which the first failure gives no
 * value.
 */
#include "playback/OKVideoContent.h"

#include <string_view>

#include <unicode/uchar.h>

#include "platform/Text.h"
#include "playback/ServiceHosts.h"

namespace {

// Expects a lower-case host. The character before the suffix must be a dot, so a subdomain passes
// but a longer name that merely ends in the same letters does not; the size test keeps that index
// in range.
bool isOKHost(std::string_view host) {
  const std::string_view domain = ServiceHosts::okVideoMainHost;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// Letters, marks and digits of any script: u_isalnum leaves out marks and
// non-decimal numbers, which ids in other scripts can contain.
bool isAllowedInID(char32_t c) {
  if (c == '-' || c == '_') return true;
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// decodeCodePoint() moves the offset forward. An empty id would pass, so from() tests for that
// first.
bool isValidID(std::string_view id) {
  std::size_t offset = 0;
  while (offset < id.size()) {
    // Malformed UTF-8 decodes to U+FFFD, a symbol, and so is refused here.
    if (!isAllowedInID(Text::decodeCodePoint(id, offset))) return false;
  }
  return true;
}

// Gives the component after the first marker, whatever it is: video/123 yields "123" and
// video/live yields "live". A marker at the end yields nothing.
std::optional<std::string> idAfterMarker(const std::vector<std::string>& components) {
  bool takeNext = false;
  for (const auto& component : components) {
    if (component == "/") continue;
    if (takeNext) return component;
    if (component == "video" || component == "videoembed" || component == "live") takeNext = true;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OKVideoContent> OKVideoContent::from(const Url& url) {
  const auto rawHost = url.host();
  if (!rawHost) return std::nullopt;
  if (!isOKHost(Text::asciiLowercased(*rawHost))) return std::nullopt;

  const auto candidate = idAfterMarker(url.pathComponents());
  if (!candidate) return std::nullopt;
  const auto id = Text::trimmedWhitespaceAndNewlines(*candidate);
  if (id.empty() || !isValidID(id)) return std::nullopt;
  return OKVideoContent{std::string(id)};
}

Url OKVideoContent::embedURL() const {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string text = std::string("https://") + ServiceHosts::okVideoMainHost + "/videoembed/";
  for (const char byte : videoID) {
    // A plain char may be negative above 0x7F and would then index outside hexDigits. The byte
    // 0xC3 becomes "%C3".
    const auto value = static_cast<unsigned char>(byte);
    const bool unreserved = (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') ||
                            (value >= '0' && value <= '9') || value == '-' || value == '_' ||
                            value == '.' || value == '~';
    if (unreserved) {
      text += byte;
    } else {
      text += '%';
      text += hexDigits[value >> 4];
      text += hexDigits[value & 0x0F];
    }
  }
  text += "?autoplay=1&nochat=1";
  // Only unreserved characters and escapes reach the path, so this parses.
  return Url::parse(text).value();
}
