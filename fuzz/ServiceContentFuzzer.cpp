// The YouTube and OK video recognisers on arbitrary addresses. Aborts when a
// recognised id breaks the promises of its type, or when an OK embed address
// is not itself recognised as the same video.
//
// Input: parsed as an address, and as a reference against fixed service bases.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "FuzzCheck.h"
#include "platform/Url.h"
#include "playback/OKVideoContent.h"
#include "playback/YouTubeContent.h"

namespace {

bool isTrimmedNonEmpty(std::string_view id) {
  return !id.empty() && Text::trimmedWhitespaceAndNewlines(id).size() == id.size();
}

// Letters, marks and digits cannot be told apart here without the Unicode
// tables, but any ASCII byte must be one of [A-Za-z0-9_-] and the rest UTF-8.
bool isPlausibleOKVideoID(std::string_view id) {
  if (id.empty() || !Text::isValidUtf8(id)) return false;
  for (unsigned char c : id) {
    const bool allowed = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                         (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

void touch(const Url& url) {
  (void)url.host();
  (void)url.pathComponents();
  (void)url.queryItems();
  (void)url.lastPathComponent();
  (void)url.pathExtension();
}

void check(const Url& url) {
  const std::string& text = url.absoluteString();
  touch(url);

  if (const auto youTube = YouTubeContent::from(url)) {
    FUZZ_CHECK(youTube->videoID || youTube->playlistID, text);
    if (youTube->videoID) FUZZ_CHECK(isTrimmedNonEmpty(*youTube->videoID), text);
    if (youTube->playlistID) FUZZ_CHECK(isTrimmedNonEmpty(*youTube->playlistID), text);
    FUZZ_CHECK(youTube->id() ==
                   youTube->videoID.value_or("") + "|" + youTube->playlistID.value_or(""),
               text);
  }

  if (const auto ok = OKVideoContent::from(url)) {
    FUZZ_CHECK(isPlausibleOKVideoID(ok->videoID), text);
    const Url embed = ok->embedURL();
    const std::string& embedText = embed.absoluteString();
    touch(embed);
    FUZZ_CHECK(embed.isWebURL(), embedText);
    FUZZ_CHECK(embed.host().has_value(), embedText);
    FUZZ_CHECK(embed.lastPathComponent() == ok->videoID, embedText);
    const auto reparsed = Url::parse(embedText);
    FUZZ_CHECK(reparsed && reparsed->absoluteString() == embedText, embedText);
    const auto again = OKVideoContent::from(embed);
    FUZZ_CHECK(again && *again == *ok, embedText);
    FUZZ_CHECK(!YouTubeContent::from(embed).has_value(), embedText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const Url youTubeBase = *Url::parse("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  static const Url okBase = *Url::parse("https://ok.ru/video/");

  if (const auto url = Url::parse(input)) check(*url);
  if (const auto url = Url::parse(input, youTubeBase)) check(*url);
  if (const auto url = Url::parse(input, okBase)) check(*url);
  return 0;
}
