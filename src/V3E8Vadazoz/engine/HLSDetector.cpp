#include "V3E8Vadazoz/engine/HLSDetector.h"

#include <array>

#include "platform/Text.h"

namespace HLSDetector {

namespace {

// ".m3u8" in any letter case, anywhere, ending the text or followed by a
// query or a fragment.
bool hasPlaylistAddress(std::string_view address) {
  constexpr std::string_view extension = ".m3u8";
  for (std::size_t at = Text::findIgnoringAsciiCase(address, extension); at != std::string_view::npos;
       at = Text::findIgnoringAsciiCase(address, extension, at + 1)) {
    const std::size_t after = at + extension.size();
    if (after == address.size() || address[after] == '?' || address[after] == '#') return true;
  }
  return false;
}

// Only ASCII letters fold onto the ASCII names, so an ASCII-only search is
// the whole lower-cased comparison.
bool hasPlaylistContentType(std::string_view contentType) {
  constexpr std::array<std::string_view, 4> types{"application/vnd.apple.mpegurl", "application/x-mpegurl",
                                                  "audio/mpegurl", "audio/x-mpegurl"};
  for (const std::string_view type : types) {
    if (Text::findIgnoringAsciiCase(contentType, type) != std::string_view::npos) return true;
  }
  return false;
}

bool contains(std::string_view text, std::string_view tag) { return text.find(tag) != std::string_view::npos; }

}  // namespace

Result inspect(const Url& url, std::optional<std::string_view> contentType,
               std::optional<std::string_view> playlistText) {
  const std::string_view text = Text::trimmedWhitespaceAndNewlines(playlistText.value_or(""));
  const bool isHLS = hasPlaylistAddress(url.absoluteString()) || hasPlaylistContentType(contentType.value_or("")) ||
                     text.starts_with("#EXTM3U");
  if (!isHLS) return {};
  using enum DetectedStream::StreamType;
  // The tags decide the kind even when only the address or the content type
  // made it a playlist.
  if (contains(text, "#EXT-X-STREAM-INF") || contains(text, "#EXT-X-MEDIA:")) return {true, master};
  if (contains(text, "#EXTINF:") || contains(text, "#EXT-X-TARGETDURATION:")) return {true, variant};
  return {true, unknown};
}

}  // namespace HLSDetector
