#include "V3E8Vadazoz/download/M3U8PlaylistReader.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>
#include <unicode/uchar.h>

#include "platform/Text.h"

namespace M3U8PlaylistReader {
namespace {

constexpr std::string_view streamTag = "#EXT-X-STREAM-INF";
constexpr std::string_view keyTag = "#EXT-X-KEY:";
constexpr std::string_view mapTag = "#EXT-X-MAP:";
constexpr std::string_view targetDurationTag = "#EXT-X-TARGETDURATION:";
constexpr std::string_view mediaSequenceTag = "#EXT-X-MEDIA-SEQUENCE:";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// A line as its tag is tested: white space around a tag does not hide it,
// as it does not hide an address.
std::string_view tagLine(std::string_view line) { return Text::trimmedWhitespaceAndNewlines(line); }

std::optional<Url> resolved(std::string_view reference, const Url& base) {
  auto url = Url::parse(reference, base);
  if (!url || !url->hasScheme()) return std::nullopt;
  return url;
}

bool isNumeric(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

// A whole text in C floating-point syntax (decimal, hexadecimal, infinity,
// not-a-number), whatever the process's locale; no leading blank.
std::optional<double> floatingPoint(std::string_view text) {
  if (text.empty() || Text::isWhitespaceOrNewline(static_cast<unsigned char>(text.front()))) return std::nullopt;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text);
  char* end = nullptr;
  const double value = strtod_l(copy.c_str(), &end, cLocale);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

// A whole text of decimal digits within 64 bits, as the media sequence is written.
std::optional<std::uint64_t> decimalInteger(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Calls `visit(url, bandwidths)` for each address that stream tags take,
// with the bandwidths of those tags in their order. Each tag takes the first
// later line that forms an address, so all the tags still waiting take the
// same one: one pass, each line looked at once.
template <typename Visitor>
void forEachVariant(std::string_view text, const Url& baseURL, Visitor&& visit) {
  std::vector<std::int64_t> waiting;
  Text::forEachLine(text, [&](std::string_view line) {
    const auto trimmed = tagLine(line);
    if (startsWith(trimmed, "#EXT-X-STREAM-INF:")) {
      waiting.push_back(integerAttribute("BANDWIDTH", trimmed).value_or(0));
      return;
    }
    if (waiting.empty() || trimmed.empty() || trimmed.front() == '#') return;
    const auto url = resolved(trimmed, baseURL);
    if (!url) return;
    visit(*url, waiting);
    waiting.clear();
  });
}

// Whether the attribute list after the tag's ":" holds `name`, with quoted
// values skipped so a comma or name inside quotes does not count.
bool hasAttribute(std::string_view line, std::string_view name) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::size_t start = colon + 1;
  bool quoted = false;
  for (std::size_t i = start; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (line[i] == ',' && !quoted)) {
      const std::string_view attribute = Text::trimmedWhitespace(line.substr(start, i - start));
      const auto equals = attribute.find('=');
      if (Text::trimmedWhitespace(attribute.substr(0, equals)) == name) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> decodeText(const std::vector<std::uint8_t>& body) {
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  if (!Text::isValidUtf8(bytes)) return std::nullopt;
  return std::string(Text::strippingByteOrderMark(bytes));
}

Reading readPlaylist(const std::vector<std::uint8_t>& body, const Url& url, Expectation expectation) {
  // Read in place: a copy would double the memory of a large playlist.
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  if (!Text::isValidUtf8(bytes)) return DownloadError::invalidPlaylist;
  const std::string_view text = Text::strippingByteOrderMark(bytes);
  if (isMasterPlaylist(text)) {
    if (expectation == Expectation::mediaOnly) return DownloadError::invalidPlaylist;
    auto best = bestVariant(text, url);
    if (!best) return DownloadError::invalidPlaylist;
    return std::move(*best);
  }
  auto parsed = parseMediaPlaylist(text, url);
  if (auto* error = std::get_if<DownloadError>(&parsed)) return *error;
  return std::get<MediaPlaylist>(std::move(parsed));
}

bool isMasterPlaylist(std::string_view text) { return contains(text, streamTag); }

std::vector<Variant> parseVariants(std::string_view text, const Url& baseURL) {
  std::vector<Variant> variants;
  forEachVariant(text, baseURL, [&](const Url& url, const std::vector<std::int64_t>& bandwidths) {
    for (const auto bandwidth : bandwidths) variants.push_back({url, bandwidth});
  });
  return variants;
}

std::optional<Variant> bestVariant(std::string_view text, const Url& baseURL) {
  std::optional<Variant> best;
  // One comparison per address, so each address is copied at most once.
  forEachVariant(text, baseURL, [&](const Url& url, const std::vector<std::int64_t>& bandwidths) {
    const std::int64_t highest = *std::max_element(bandwidths.begin(), bandwidths.end());
    if (!best || highest > best->bandwidth) best = Variant{url, highest};
  });
  return best;
}

std::optional<std::int64_t> integerAttribute(std::string_view name, std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string key = std::string(name) + "=";
  std::size_t at = line.find(key);
  while (at != std::string_view::npos && !(at == colon + 1 || (at > 0 && line[at - 1] == ','))) {
    at = line.find(key, at + 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t offset = at + key.size();
  std::int64_t value = 0;
  bool any = false;
  while (offset < line.size()) {
    std::size_t next = offset;
    const char32_t c = Text::decodeCodePoint(line, next);
    if (!isNumeric(c)) break;
    // A digit of another script, or a fraction, is numeric but no decimal.
    if (c < U'0' || c > U'9') return std::nullopt;
    const int digit = static_cast<int>(c - U'0');
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    any = true;
    offset = next;
  }
  if (!any) return std::nullopt;
  return value;
}

std::optional<Variant> bestVariant(const std::vector<Variant>& variants) {
  std::optional<Variant> best;
  for (const auto& variant : variants)
    if (!best || variant.bandwidth > best->bandwidth) best = variant;
  return best;
}

std::variant<MediaPlaylist, DownloadError> parseMediaPlaylist(std::string_view text, const Url& url) {
  if (!contains(text, "#EXTM3U")) return DownloadError::invalidPlaylist;
  bool encrypted = false;
  Text::forEachLine(text, [&](std::string_view untrimmed) {
    const auto line = tagLine(untrimmed);
    if (startsWith(line, keyTag) && !contains(Text::asciiUppercased(line), "METHOD=NONE")) encrypted = true;
  });
  if (encrypted) return DownloadError::encryptedStream;
  if (contains(text, "#EXT-X-BYTERANGE")) return DownloadError::byteRangeUnsupported;

  MediaPlaylist playlist{url, {}, std::nullopt, false, 4.0, std::nullopt};
  bool mapByteRange = false;
  Text::forEachLine(text, [&](std::string_view untrimmed) {
    const auto line = Text::trimmedWhitespaceAndNewlines(untrimmed);
    if (startsWith(line, mapTag)) {
      // A part of a resource as init segment would be written whole.
      if (hasAttribute(line, "BYTERANGE")) mapByteRange = true;
      const auto uri = line.find("URI=\"");
      if (uri == std::string_view::npos) return;
      const auto begin = uri + 5;
      const auto end = line.find('"', begin);
      if (end == std::string_view::npos) return;
      playlist.mapURL = resolved(line.substr(begin, end - begin), url);
    } else if (startsWith(line, targetDurationTag)) {
      const auto value = line.substr(line.find(':') + 1);
      if (const auto seconds = floatingPoint(value)) playlist.targetDuration = *seconds;
    } else if (startsWith(line, mediaSequenceTag)) {
      if (const auto number = decimalInteger(line.substr(mediaSequenceTag.size()))) playlist.mediaSequence = *number;
    } else if (!line.empty() && line.front() != '#') {
      if (auto segment = resolved(line, url)) playlist.segments.push_back(std::move(*segment));
    }
  });
  if (mapByteRange) return DownloadError::byteRangeUnsupported;
  if (playlist.segments.empty()) return DownloadError::noSegments;
  if (playlist.mapURL && !playlist.mapURL->isWebURL()) return DownloadError::serverRejected;
  for (const auto& segment : playlist.segments)
    if (!segment.isWebURL()) return DownloadError::serverRejected;
  playlist.isLive = !contains(text, "#EXT-X-ENDLIST");
  return playlist;
}

std::chrono::milliseconds liveRefreshDelay(double targetDuration) {
  const double half = targetDuration / 2;
  // A comparison with not-a-number is false, so it waits the longest.
  const double seconds = half < 6 ? std::max(half, 1.0) : 6.0;
  const auto nanoseconds = static_cast<std::uint64_t>(seconds * 1'000'000'000.0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(nanoseconds));
}

}  // namespace M3U8PlaylistReader
