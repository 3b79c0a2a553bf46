#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the saved-website store reads addresses. Pure; safe on any thread.
namespace SavedWebsiteAddress {

// The address as the store keeps it: trimmed, "https://" put in front when
// it names no scheme, parsed, http or https only, as written, with the one
// "/" of a bare root path dropped. Absent when rejected.
std::optional<std::string> normalized(std::string_view text);

// What makes two addresses one website: the address without its fragment,
// with scheme and host in lower case, the host without a leading "www.",
// and without one final "/". Text that does not parse is lower-cased and
// trimmed instead.
std::string dedupeKey(std::string_view address);

// The address's host, absent when it does not parse or has none.
std::optional<std::string> host(std::string_view address);

}  // namespace SavedWebsiteAddress
