#include "window/sidebar/StreamAddressText.h"

#include <algorithm>
#include <vector>

#include "platform/Text.h"

namespace {

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t offset = 0; offset < text.size();) points.push_back(Text::decodeCodePoint(text, offset));
  return points;
}

}  // namespace

namespace StreamAddressText {

std::string cleaned(std::string_view text) {
  std::string withoutReturns;
  withoutReturns.reserve(text.size());
  for (const char byte : text) {
    if (byte != '\r') withoutReturns.push_back(byte);
  }
  std::string withoutLineFeeds;
  withoutLineFeeds.reserve(withoutReturns.size());
  for (const char byte : withoutReturns) {
    if (byte != '\n') withoutLineFeeds.push_back(byte);
  }
  return std::string(Text::trimmedWhitespace(withoutLineFeeds));
}

int caretAfterReplacing(std::string_view before, int caret, std::string_view after) {
  const auto old = codePoints(before);
  const auto now = codePoints(after);
  const auto end = static_cast<int>(now.size());
  // Walks both texts together, taking each character of `after` at its first
  // match in `before`: for text that only lost characters that lines every
  // kept character up with itself.
  std::size_t kept = 0;
  int keptBeforeCaret = 0;
  for (std::size_t index = 0; index < old.size() && kept < now.size(); ++index) {
    if (old[index] != now[kept]) continue;
    ++kept;
    if (static_cast<int>(index) < caret) ++keptBeforeCaret;
  }
  if (kept < now.size()) return end;
  return std::clamp(keptBeforeCaret, 0, end);
}

}  // namespace StreamAddressText
