#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"

#include "V3E8Vadazoz/engine/FinderText.h"
#include "platform/Text.h"
#include "platform/Url.h"

namespace SavedWebsiteAddress {

std::optional<std::string> normalized(std::string_view text) {
  const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  std::string candidate(trimmed);
  if (candidate.find("://") == std::string::npos) candidate.insert(0, "https://");
  const auto url = Url::parse(candidate);
  if (!url || !url->hasScheme() || !url->isWebURL()) return std::nullopt;
  std::string address = url->absoluteString();
  if (url->encodedPath() == "/" && !url->encodedQuery() && !url->encodedFragment() && address.ends_with('/')) {
    address.pop_back();
  }
  return address;
}

std::string dedupeKey(std::string_view address) {
  const auto url = Url::parse(address);
  if (!url) return FinderText::lowercased(Text::trimmedWhitespaceAndNewlines(address));
  // Url writes "#" only where the fragment starts and keeps every other part
  // as written, so the parts are cut out of its text.
  std::string text = url->absoluteString();
  if (const auto fragment = text.find('#'); fragment != std::string::npos) text.resize(fragment);
  std::size_t position = 0;
  if (url->hasScheme()) {
    position = url->scheme().size();
    text.replace(0, position, Text::asciiLowercased(url->scheme()));
    ++position;  // the ":"
  }
  if (text.compare(position, 2, "//") == 0) {
    const std::size_t authorityBegin = position + 2;
    // The authority ends at the first slash or question mark, so an "@" or ":" later in the path
    // or query is not taken for part of it.
    const std::size_t authorityEnd = std::min(text.find_first_of("/?", authorityBegin), text.size());
    const std::size_t at = text.rfind('@', authorityEnd);
    const std::size_t hostBegin = at != std::string::npos && at >= authorityBegin ? at + 1 : authorityBegin;
    // A bracketed IPv6 host contains colons itself, so it ends at its "]", which is kept; any
    // other host ends at the port's colon.
    std::size_t hostEnd = text[hostBegin] == '[' ? text.find(']', hostBegin) : text.find(':', hostBegin);
    hostEnd = hostEnd == std::string::npos || hostEnd > authorityEnd ? authorityEnd : hostEnd + (text[hostBegin] == '[');
    std::string host = Text::asciiLowercased(std::string_view(text).substr(hostBegin, hostEnd - hostBegin));
    if (host.starts_with("www.")) host.erase(0, 4);
    text.replace(hostBegin, hostEnd - hostBegin, host);
  }
  if (text.ends_with('/')) text.pop_back();
  return text;
}

std::optional<std::string> host(std::string_view address) {
  const auto url = Url::parse(address);
  if (!url) return std::nullopt;
  return url->host();
}

}  // namespace SavedWebsiteAddress
