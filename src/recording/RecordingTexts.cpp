#include "recording/RecordingTexts.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <utility>

namespace {

struct DurationUnit {
  std::string_view suffix;
  double seconds;
};

// Tried in this order: the first suffix the text ends with wins, so "hours"
// is never read as "s" or "h".
constexpr std::array<DurationUnit, 10> units{{
    {"hours", 3600},
    {"hour", 3600},
    {"hrs", 3600},
    {"hr", 3600},
    {"h", 3600},
    {"minutes", 60},
    {"minute", 60},
    {"mins", 60},
    {"min", 60},
    {"m", 60},
}};

constexpr double longestLimit = 3'596'400;

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A whole text in C floating-point syntax, whatever the process's locale: GTK
// sets the user's locale at start-up, under which plain strtod reads "1,5".
std::optional<double> cLocaleNumber(const std::string& text) {
  if (text.empty() || isAsciiSpace(text.front())) return std::nullopt;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, cLocale);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseRecordingDuration(std::string_view text) {
  // The units are ASCII and no other character lower-cases into one of their
  // letters, so ASCII lower-casing is enough to match them.
  std::string normalized;
  normalized.reserve(text.size());
  for (const char c : text) {
    if (c == ' ') continue;
    if (c == ',') {
      normalized.push_back('.');
    } else if (c >= 'A' && c <= 'Z') {
      normalized.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      normalized.push_back(c);
    }
  }
  for (const auto& unit : units) {
    if (!normalized.ends_with(unit.suffix)) continue;
    normalized.resize(normalized.size() - unit.suffix.size());
    const auto number = cLocaleNumber(normalized);
    if (!number || !std::isfinite(*number) || !(*number > 0)) return std::nullopt;
    const double seconds = *number * unit.seconds;
    if (seconds < 1 || seconds > longestLimit) return std::nullopt;
    return seconds;
  }
  return std::nullopt;
}

std::string formatDuration(double seconds) {
  if (!(seconds >= 1)) return "00:00";
  // Values beyond any real recording are held at the largest whole number.
  const double whole = std::min(std::trunc(seconds), static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2));
  const auto total = static_cast<long long>(whole);
  std::array<char, 32> buffer{};
  if (total >= 3600) {
    std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(buffer.data(), buffer.size(), "%02lld:%02lld", total / 60, total % 60);
  }
  return buffer.data();
}

std::string timestamp() { return timestamp(std::time(nullptr)); }

std::string timestamp(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  std::array<char, 64> buffer{};
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d %H-%M-%S", &local);
  return std::string(buffer.data(), length);
}
