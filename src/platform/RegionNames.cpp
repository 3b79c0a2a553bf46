#include "platform/RegionNames.h"

#include <map>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// ISO 3166 letters or a UN M.49 area number; anything else is not a region
// code, and keeping it out of the cache bounds the cache's size.
std::optional<std::string> normalizedCode(std::string_view code) {
  const bool letters = code.size() == 2 && isAsciiLetter(code[0]) && isAsciiLetter(code[1]);
  const bool digits = code.size() == 3 && isAsciiDigit(code[0]) && isAsciiDigit(code[1]) && isAsciiDigit(code[2]);
  if (!letters && !digits) return std::nullopt;
  std::string upper(code);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::optional<std::string> askIcu(const std::string& code) {
  // ICU names ZZ "Unknown Region" and the pseudo-locale codes XA and XB
  // "Pseudo-Accents" and "Pseudo-Bidi", which tell the user less than the code.
  if (code == "ZZ" || code == "XA" || code == "XB") return std::nullopt;
  const icu::Locale region("", code.c_str());
  if (region.isBogus()) return std::nullopt;
  icu::UnicodeString name;
  region.getDisplayCountry(icu::Locale("en", "US"), name);
  std::string utf8;
  name.toUTF8String(utf8);
  // Without a name ICU hands the code back.
  if (utf8.empty() || utf8 == code) return std::nullopt;
  return utf8;
}

}  // namespace

std::optional<std::string> englishRegionName(std::string_view code) {
  const std::optional<std::string> normalized = normalizedCode(code);
  if (!normalized) return std::nullopt;

  static std::mutex mutex;
  static std::map<std::string, std::optional<std::string>, std::less<>> cache;
  {
    std::lock_guard lock(mutex);
    if (const auto found = cache.find(*normalized); found != cache.end()) return found->second;
  }
  std::optional<std::string> name = askIcu(*normalized);
  std::lock_guard lock(mutex);
  return cache.emplace(*normalized, std::move(name)).first->second;
}
