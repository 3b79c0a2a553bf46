#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Url.h"

// Which addresses a list may lead the player to, whoever reads the list (the
// channel list reader or mpv, which opens a playlist it is handed by playing
// its entries). A list may name anything, including mpv's own schemes (edl:,
// av:, lavfi:, memory:) that build media out of other files or devices; only
// web addresses are followed from any list, and from a list read from a local
// file also file addresses, without a host, of regular files (or links to
// one), never of a device, a FIFO or a folder.
//
// The file test asks the disk, so it belongs off the main loop. Any thread.
namespace ListAddressRule {

enum class ListSource { web, localFile };

// Whether a list read from `source` may lead to `address`.
bool allows(const Url& address, ListSource source);

// What the player is to open for a list entry as mpv writes it (a local file
// may stand as its plain absolute path), when a list read from `source` may
// lead to it: a web address as written, a local file as the absolute path
// that was tested, so nothing else can be read from it; nothing otherwise.
std::optional<std::string> playerTarget(std::string_view address, ListSource source);

// What a list read from `address` counts as: web for a web address, a local
// file for a file address; nothing for any other.
std::optional<ListSource> sourceOf(const Url& address);

}  // namespace ListAddressRule
