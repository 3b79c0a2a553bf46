#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playback/PlaylistEntry.h"

// The text of an exported M3U playlist, the form any IPTV player reads:
// "#EXTM3U", then for every entry an "#EXTINF:-1" line with the attributes
// "tvg-name", "tvg-logo", "tvg-country" and "group-title" (in that order,
// each only where the entry has it), a comma and the name, and one address
// line. UTF-8 without a byte-order mark, every line ended by one line feed.
// Pure; safe on any thread.
namespace M3UPlaylistWriter {

std::string playlistText(const std::vector<PlaylistEntry>& entries);

// An attribute value or a name as it is written: a double quotation mark
// becomes an apostrophe, so the value cannot end its attribute early, and
// every line break becomes a space, so the value stays on its line. Besides
// CR and LF that covers every separator a reader splits lines at (U+000B,
// U+000C, U+0085, U+2028, U+2029). Malformed UTF-8 is written as U+FFFD.
std::string escaped(std::string_view value);

// A local file is written as its plain path, any other address as its
// absolute string. A path that the reader would not take back as the same
// address (one holding a line break, "#", "?", an escape such as "%41",
// whitespace at an end, or bytes that are not UTF-8) is written as the file
// address instead, whose escapes read back exactly.
std::string addressLine(const Url& url);

}  // namespace M3UPlaylistWriter
