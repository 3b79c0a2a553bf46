#include "V3E8Vadazoz/engine/AdBlockRuleList.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "V3E8Vadazoz/engine/FinderText.h"
#include "platform/Text.h"

namespace {

// Media requests a listed domain or path piece must never stop: the page's
// own playlists and segments.
constexpr const char* mediaPatterns[] = {".*\\.m3u8", ".*\\.mp4", ".*\\.ts", ".*\\.m4s"};

std::string literalPattern(std::string_view text) {
  std::string pattern = ".*";
  for (const char c : text) {
    if (AdBlockRuleList::metacharacters.find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + ".*";
}

// The domain as an address holds it, or absent when no address can: a
// space or a control character never appears in one, and the engine's
// patterns take ASCII only.
std::optional<std::string> domainInAddresses(std::string_view entry) {
  const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(entry);
  if (trimmed.empty()) return std::nullopt;
  auto ascii = FinderText::asciiDomain(trimmed);
  if (!ascii) return std::nullopt;
  for (const unsigned char c : *ascii) {
    if (c <= 0x20 || c >= 0x7F) return std::nullopt;
  }
  return ascii;
}

nlohmann::ordered_json rule(const std::string& pattern, const char* action) {
  return {{"trigger", {{"url-filter", pattern}}}, {"action", {{"type", action}}}};
}

}  // namespace

namespace AdBlockRuleList {

std::string json(const std::vector<std::string>& domains) {
  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  for (const auto& entry : domains) {
    if (auto domain = domainInAddresses(entry)) rules.push_back(rule(literalPattern(*domain), "block"));
  }
  for (const char* path : blockedPaths) rules.push_back(rule(literalPattern(path), "block"));
  for (const char* media : mediaPatterns) rules.push_back(rule(media, "ignore-previous-rules"));
  rules.push_back({{"trigger", {{"url-filter", ".*"}}},
                   {"action", {{"type", "css-display-none"}, {"selector", hiddenElements}}}});
  // Every text in it is ASCII, so the encoding cannot fail.
  return rules.dump(2);
}

}  // namespace AdBlockRuleList
