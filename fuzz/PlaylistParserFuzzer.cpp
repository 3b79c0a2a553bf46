// PlaylistParser on arbitrary bytes. Besides memory and undefined-behaviour
// faults, it aborts when an entry could not be shown or saved: a name that is
// empty or spans lines, an address that does not read back to itself, or
// (for valid UTF-8 input) a list that does not survive its JSON form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "FuzzCheck.h"
#include "platform/Url.h"
#include "playback/PlaylistEntry.h"
#include "playback/PlaylistParser.h"

namespace {

void checkAddress(const Url& url) {
  const std::string& text = url.absoluteString();
  FUZZ_CHECK(url.hasScheme(), text);
  const auto again = Url::parse(text);
  FUZZ_CHECK(again.has_value(), text);
  FUZZ_CHECK(again->absoluteString() == text, text);
}

std::size_t countLines(std::string_view text) {
  std::size_t lines = 0;
  Text::forEachLine(text, [&](std::string_view) { ++lines; });
  return lines;
}

void check(std::string_view input, const Url& base) {
  const auto entries = PlaylistParser::parse(input, base);
  // Every entry has an address line of its own.
  FUZZ_CHECK(entries.size() <= countLines(input), "more entries than lines");

  for (const auto& entry : entries) {
    FUZZ_CHECK(!entry.name.empty(), entry.url.absoluteString());
    FUZZ_CHECK(entry.name.find('\n') == std::string::npos, entry.name);
    checkAddress(entry.url);
    if (entry.logoURL) checkAddress(*entry.logoURL);
  }

  const auto again = PlaylistParser::parse(input, base);
  FUZZ_CHECK(again.size() == entries.size(), "a second parse differs");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(again[i].name == entries[i].name, entries[i].name);
    FUZZ_CHECK(again[i].url == entries[i].url, entries[i].url.absoluteString());
  }

  // Names and groups come from the text, so valid text must give valid UTF-8
  // that the saved-list form can hold.
  if (Text::isValidUtf8(input)) {
    for (const auto& entry : entries) {
      FUZZ_CHECK(Text::isValidUtf8(entry.name), entry.name);
      if (entry.groupTitle) FUZZ_CHECK(Text::isValidUtf8(*entry.groupTitle), *entry.groupTitle);
      if (entry.countryCode) FUZZ_CHECK(Text::isValidUtf8(*entry.countryCode), *entry.countryCode);
    }
    const auto decoded = decodePlaylistEntries(encodePlaylistEntries(entries));
    FUZZ_CHECK(decoded.has_value(), "the JSON form does not decode");
    FUZZ_CHECK(*decoded == entries, "the JSON form changes the entries");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const Url fileBase = *Url::fromFilePath("/home/user/Lists/channels.m3u");
  static const Url webBase = *Url::parse("https://lists.example.org/iptv/index.m3u?v=2");

  check(input, fileBase);
  check(input, webBase);
  return 0;
}
