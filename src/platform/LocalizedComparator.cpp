#include "platform/LocalizedComparator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

struct LocalizedComparator::Collation {
  std::string localeName;
  // Null when ICU could not make one; comparison then falls back to case
  // folding in code point order.
  std::unique_ptr<icu::Collator> collator;
};

namespace {

// With LANG=C, ICU's default is en_US_POSIX, whose collation is ASCII order
// with "A" and "a" as different letters. That is the C library's order, not a
// language's, so the language and country are used without it.
icu::Locale withoutPosixVariant(const icu::Locale& locale) {
  if (std::string_view(locale.getVariant()) != "POSIX") return locale;
  return icu::Locale(locale.getLanguage(), locale.getCountry());
}

icu::StringPiece piece(std::string_view text) {
  return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

}  // namespace

LocalizedComparator::LocalizedComparator() : LocalizedComparator(icu::Locale::getDefault().getName()) {}

LocalizedComparator::LocalizedComparator(const std::string& localeName) {
  auto collation = std::make_shared<Collation>();
  collation->localeName = localeName;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(withoutPosixVariant(icu::Locale(localeName.c_str())), status));
  if (U_SUCCESS(status) && collator) {
    // Secondary strength: accents count, case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    collation->collator = std::move(collator);
  }
  collation_ = std::move(collation);
}

int LocalizedComparator::compare(std::string_view a, std::string_view b) const {
  if (collation_->collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collation_->collator->compareUTF8(piece(a), piece(b), status);
    if (U_SUCCESS(status)) return static_cast<int>(result);
  }
  const icu::UnicodeString left = icu::UnicodeString::fromUTF8(piece(a));
  const icu::UnicodeString right = icu::UnicodeString::fromUTF8(piece(b));
  const int8_t result = left.caseCompare(right, U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
  return (result > 0) - (result < 0);
}

const std::string& LocalizedComparator::localeName() const { return collation_->localeName; }
