// The ad blocker's domains on arbitrary bytes: each line as typed (through
// the blocker's normalisation) and as stored (as it stands), made into the
// rule list. Besides memory and undefined-behaviour faults, it aborts when
// the list is no JSON array of rules, when a block rule's pattern holds a
// character a pattern reads as syntax without a backslash before it (or
// anything but printable ASCII), when an ASCII domain is missing or out of
// order, or when the media exceptions and element hiding are not last.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "V3E8Vadazoz/engine/AdBlockRuleList.h"
#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"

namespace {

// What a url-filter pattern reads as syntax, written out here on its own so
// that a fault in the blocker's own list shows.
bool isSyntax(char c) {
  switch (c) {
    case '.': case '*': case '+': case '?': case '^': case '$': case '|': case '\\':
    case '(': case ')': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// The text a block rule matches literally, or absent when its pattern is
// not ".*", a literal, ".*".
std::optional<std::string> literalOf(const std::string& pattern) {
  if (pattern.size() < 4 || !pattern.starts_with(".*") || !pattern.ends_with(".*")) return std::nullopt;
  const std::string_view middle = std::string_view(pattern).substr(2, pattern.size() - 4);
  std::string literal;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    if (c <= 0x20 || c >= 0x7F) return std::nullopt;
    if (c == '\\') {
      if (i + 1 == middle.size() || !isSyntax(middle[i + 1])) return std::nullopt;
      literal += middle[++i];
    } else {
      if (isSyntax(c)) return std::nullopt;
      literal += c;
    }
  }
  return literal;
}

// An entry that goes into the list as it stands: printable ASCII, no blank.
bool isPlainAscii(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> domains;
  std::size_t start = 0;
  while (start <= input.size() && domains.size() < 64) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    domains.emplace_back(line);
    if (const auto typed = SnifferAdBlocker::normalizedDomain(line)) {
      FUZZ_CHECK(!typed->empty() && typed->find('.') != std::string::npos, *typed);
      domains.push_back(*typed);
    }
    start = end + 1;
  }

  const std::string json = AdBlockRuleList::json(domains);
  const auto rules = nlohmann::json::parse(json, nullptr, false);
  FUZZ_CHECK(rules.is_array() && rules.size() >= 11, json);

  std::vector<std::string> literals;
  std::size_t index = 0;
  for (; index < rules.size(); ++index) {
    const auto& rule = rules[index];
    FUZZ_CHECK(rule.is_object() && rule.contains("trigger") && rule.contains("action"), json);
    const auto& pattern = rule["trigger"]["url-filter"];
    const auto& type = rule["action"]["type"];
    FUZZ_CHECK(pattern.is_string() && type.is_string(), json);
    if (type != "block") break;
    const auto literal = literalOf(pattern.get<std::string>());
    FUZZ_CHECK(literal.has_value(), pattern.get<std::string>());
    literals.push_back(*literal);
  }
  FUZZ_CHECK(rules.size() - index == 5, json);
  for (std::size_t media = index; media < index + 4; ++media) {
    FUZZ_CHECK(rules[media]["action"]["type"] == "ignore-previous-rules", json);
  }
  FUZZ_CHECK(rules.back()["action"]["type"] == "css-display-none", json);
  FUZZ_CHECK(rules.back()["action"]["selector"] == AdBlockRuleList::hiddenElements, json);

  // Every plain ASCII domain, in order, then the six path pieces.
  std::vector<std::string> expected;
  for (const auto& domain : domains) {
    if (isPlainAscii(domain)) expected.push_back(domain);
  }
  std::size_t found = 0;
  for (const auto& literal : literals) {
    if (found < expected.size() && literal == expected[found]) ++found;
  }
  FUZZ_CHECK(found == expected.size(), json);
  FUZZ_CHECK(literals.size() >= 6, json);
  for (std::size_t piece = 0; piece < 6; ++piece) {
    FUZZ_CHECK(literals[literals.size() - 6 + piece] == AdBlockRuleList::blockedPaths[piece], json);
  }
  return 0;
}
