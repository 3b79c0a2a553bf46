#include "V3E8Vadazoz/engine/FinderText.h"

#include <memory>

#include <unicode/bytestream.h>
#include <unicode/idna.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

bool isAscii(std::string_view text) {
  for (const unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// A name longer than this is no domain; it is refused before IDNA reads it.
constexpr std::size_t longestDomain = 1024;

}  // namespace

namespace FinderText {

std::string lowercased(std::string_view text) {
  if (isAscii(text)) {
    std::string lower(text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  return lower;
}

std::optional<std::string> asciiDomain(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  if (text.size() > longestDomain) return std::nullopt;
  // Nontransitional processing, as browsers resolve names; without the STD3
  // rules, so a port or another ASCII character keeps its place. The
  // converter is made once; its use is thread-safe.
  static const std::unique_ptr<const icu::IDNA> idna = [] {
    UErrorCode created = U_ZERO_ERROR;
    std::unique_ptr<const icu::IDNA> made(icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII, created));
    return U_SUCCESS(created) ? std::move(made) : nullptr;
  }();
  if (!idna) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::string ascii;
  icu::StringByteSink<std::string> sink(&ascii);
  icu::IDNAInfo info;
  idna->nameToASCII_UTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, info, status);
  if (U_FAILURE(status) || info.hasErrors() || ascii.empty() || !isAscii(ascii)) return std::nullopt;
  return ascii;
}

}  // namespace FinderText
