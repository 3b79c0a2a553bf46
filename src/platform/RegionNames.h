#pragma once

#include <optional>
#include <string>
#include <string_view>

// The English name of a region code such as "US" or "419", from ICU's data;
// case does not matter. Absent when ICU has no name for it (unassigned,
// private-use or "ZZ", the unknown region), so the caller shows the code
// itself. Answers are cached, since lists ask once per row; safe on any
// thread.
std::optional<std::string> englishRegionName(std::string_view code);
