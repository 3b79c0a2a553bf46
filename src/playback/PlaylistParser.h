#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/PlaylistEntry.h"

// Reads the text of an M3U or extended-M3U channel list into entries, in the
// order of their address lines. Forgiving by design: it never fails, skips
// what it cannot use and needs no "#EXTM3U" header. Pure; any thread.
namespace PlaylistParser {

// `base` is the address the list was read from; relative address lines
// resolve against it. A large list is read on up to `maximumThreads`
// threads (0: as many as the machine has, at most eight); the result is the
// same either way. Throws std::bad_alloc when memory runs out, whichever
// thread it ran out on.
std::vector<PlaylistEntry> parse(std::string_view text, const Url& base, unsigned maximumThreads = 0);

// The address parse() takes from `line` when it stands on a line of its own
// in a list read from `base`: nothing for a line it skips (blank, a comment
// or tag, no address) or that it would read as more than one line. The line
// is trimmed as the reader trims it, so a writer can tell whether a line
// reads back as written.
std::optional<Url> addressOfLine(std::string_view line, const Url& base);

}  // namespace PlaylistParser
