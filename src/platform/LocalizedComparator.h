#pragma once

#include <memory>
#include <string>
#include <string_view>

// Orders UTF-8 text as the user's language does, ignoring case but not
// accents ("a" equals "A", "e" comes before "é"), for sorting menus and lists.
// Making a collator costs far more than a comparison, so one is made up front
// and copies share it; std::sort may copy the comparator freely. Safe to use
// from several threads at once.
class LocalizedComparator {
public:
  // The current default locale (icu::Locale::getDefault()).
  LocalizedComparator();
  // A locale such as "de_DE" or "sv".
  explicit LocalizedComparator(const std::string& localeName);

  // Negative, zero or positive as `a` sorts before, with or after `b`.
  int compare(std::string_view a, std::string_view b) const;
  bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

  // The locale whose order this follows, in ICU's spelling.
  const std::string& localeName() const;

private:
  struct Collation;
  std::shared_ptr<const Collation> collation_;
};
