#include "platform/LocaleText.h"

#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

std::uint32_t foldingOptions() {
  const std::string_view language = icu::Locale::getDefault().getLanguage();
  return language == "tr" || language == "az" ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
}

// Composed first, so that Turkish folding sees "İ" rather than "I" plus a
// combining dot; decomposed after, so that composed and decomposed accents
// compare alike.
icu::UnicodeString folded(std::string_view text, std::uint32_t options) {
  icu::UnicodeString result =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
  const icu::Normalizer2* decomposer = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) result = composer->normalize(result, status);
  result.foldCase(options);
  if (U_SUCCESS(status)) result = decomposer->normalize(result, status);
  return result;
}

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

}  // namespace

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  const std::uint32_t options = foldingOptions();
  const icu::UnicodeString foldedHaystack = folded(haystack, options);
  const icu::UnicodeString foldedNeedle = folded(needle, options);
  const std::int32_t length = foldedNeedle.length();
  for (std::int32_t from = 0;;) {
    const std::int32_t at = foldedHaystack.indexOf(foldedNeedle, from);
    if (at < 0) return false;
    const std::int32_t end = at + length;
    // A following accent belongs to the last matched letter: "e" is not in "é".
    if (end >= foldedHaystack.length() || !isMark(foldedHaystack.char32At(end))) return true;
    from = at + 1;
  }
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  // One collator per thread, remade only when the default locale changes.
  thread_local std::optional<LocalizedComparator> comparator;
  const char* current = icu::Locale::getDefault().getName();
  if (!comparator || comparator->localeName() != current) comparator.emplace(current);
  return comparator->compare(a, b);
}
