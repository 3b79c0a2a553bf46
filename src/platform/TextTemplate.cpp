/*
 * Pairs each '@' with the next one, looks up the text between them and builds the result from
 * values and untouched stretches.
 */
#include "platform/TextTemplate.h"

std::string fillTemplate(std::string_view text, const std::map<std::string, std::string, std::less<>>& values) {
  std::string filled;
  filled.reserve(text.size());
  std::size_t copied = 0;
  std::size_t searchFrom = 0;
  while (true) {
    const std::size_t open = text.find('@', searchFrom);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('@', open + 1);
    if (close == std::string_view::npos) break;
    const auto value = values.find(text.substr(open + 1, close - open - 1));
    if (value == values.end()) {
      // The closing '@' may open the next slot.
      searchFrom = close;
      continue;
    }
    // `copied` marks the first byte not yet written. Unknown slots do not move it, so their text
    // goes out here or in the final append.
    filled.append(text, copied, open - copied);
    filled += value->second;
    copied = searchFrom = close + 1;
  }
  filled.append(text, copied);
  return filled;
}
