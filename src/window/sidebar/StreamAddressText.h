#pragma once

#include <string>
#include <string_view>

// How the Network panel's address field treats what is typed or pasted into
// it. Pure functions, safe on any thread.
namespace StreamAddressText {

// `text` with every carriage return removed, then every line feed, then
// trimmed of white space (tabs and space separators) at both ends. Other
// line separators (U+0085, U+2028) stay: an address holds none, and the
// model's own trimming deals with them when it opens the text.
std::string cleaned(std::string_view text);

// Where the caret goes, in characters, when the field's text `before` with
// the caret at `caret` is replaced by `after`: when `after` is `before` with
// some characters taken out, the caret stays behind the same character it
// followed; for any other replacement it goes to the end.
int caretAfterReplacing(std::string_view before, int caret, std::string_view after);

}  // namespace StreamAddressText
