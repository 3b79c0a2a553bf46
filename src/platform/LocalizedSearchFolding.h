#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Search keys for matching the same way as localizedCaseInsensitiveContains
// (LocaleText.h), made once so that a long list is folded once and each
// search is a plain byte search over its keys.
//
// A key is UTF-8: the text composed, fully case folded (Turkish and
// Azerbaijani pair "İ" with "i" and "I" with "ı"), then decomposed, so that
// composed and decomposed accents give the same bytes. A needle's key found in
// a haystack's key is a match unless it ends just before a combining mark,
// which belongs to the last matched letter ("cafe" is not in "café").
//
// The folding follows the language of the default locale when the object is
// made; keys of the haystack and of the needle must come from folders of the
// same language. Safe to use from several threads at once.
class LocalizedSearchFolding {
public:
  // The current default locale (icu::Locale::getDefault()).
  LocalizedSearchFolding();
  // A locale such as "tr_TR" or "de".
  explicit LocalizedSearchFolding(const std::string& localeName);

  std::string key(std::string_view text) const;
  // Appends the key of `text` to `keys`, for building many keys in one buffer.
  void appendKey(std::string& keys, std::string_view text) const;

  // Whether a match ending at byte `end` of `keys` would end inside a
  // character, because a combining mark follows there.
  static bool endsInsideCharacter(std::string_view keys, std::size_t end);
  // Whether the needle's key is found in `keys` as a match of whole
  // characters; an empty needle is found everywhere.
  static bool containsKey(std::string_view keys, std::string_view needleKey);

private:
  std::uint32_t options_;
};
