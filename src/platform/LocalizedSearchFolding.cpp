#include "platform/LocalizedSearchFolding.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/Text.h"

namespace {

std::uint32_t foldingOptionsFor(const icu::Locale& locale) {
  const std::string_view language = locale.getLanguage();
  return language == "tr" || language == "az" ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
}

bool isPlainAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

LocalizedSearchFolding::LocalizedSearchFolding() : options_(foldingOptionsFor(icu::Locale::getDefault())) {}

LocalizedSearchFolding::LocalizedSearchFolding(const std::string& localeName)
    : options_(foldingOptionsFor(icu::Locale(localeName.c_str()))) {}

std::string LocalizedSearchFolding::key(std::string_view text) const {
  std::string result;
  appendKey(result, text);
  return result;
}

void LocalizedSearchFolding::appendKey(std::string& keys, std::string_view text) const {
  // Most channel names are ASCII, whose key is its lower case in every
  // language but Turkish and Azerbaijani (where "I" folds to "ı"); skipping
  // ICU there makes folding a long list several times faster.
  if (options_ == U_FOLD_CASE_DEFAULT && isPlainAscii(text)) {
    for (const char c : text) keys.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return;
  }
  // Composed first, so that Turkish folding sees "İ" rather than "I" plus a
  // combining dot; decomposed after, so that composed and decomposed accents
  // compare alike.
  icu::UnicodeString folded =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
  const icu::Normalizer2* decomposer = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) folded = composer->normalize(folded, status);
  folded.foldCase(options_);
  if (U_SUCCESS(status)) folded = decomposer->normalize(folded, status);
  folded.toUTF8String(keys);
}

bool LocalizedSearchFolding::endsInsideCharacter(std::string_view keys, std::size_t end) {
  if (end >= keys.size()) return false;
  // Combining marks all lie above U+02FF, so an ASCII byte is never one.
  if (static_cast<unsigned char>(keys[end]) < 0x80) return false;
  std::size_t offset = end;
  const char32_t next = Text::decodeCodePoint(keys, offset);
  return (U_GET_GC_MASK(static_cast<UChar32>(next)) & U_GC_M_MASK) != 0;
}

bool LocalizedSearchFolding::containsKey(std::string_view keys, std::string_view needleKey) {
  for (auto at = keys.find(needleKey); at != std::string_view::npos; at = keys.find(needleKey, at + 1)) {
    if (!endsInsideCharacter(keys, at + needleKey.size())) return true;
  }
  return false;
}
