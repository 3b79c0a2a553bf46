#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text rules the finder's settings and lists share. Locale-free and safe on
// any thread; invalid UTF-8 reads as U+FFFD.
namespace FinderText {

// Full Unicode lower case, the same in every locale.
std::string lowercased(std::string_view text);

// The ASCII form of a domain as a resolver or a rule list needs it: ASCII
// text as it stands, an international name through IDNA (UTS #46). Absent
// when the name has no ASCII form.
std::optional<std::string> asciiDomain(std::string_view text);

}  // namespace FinderText
