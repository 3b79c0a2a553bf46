#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode text helpers on UTF-8 strings. Everything here is locale-free and
// safe on any thread; invalid UTF-8 never crashes a helper (a malformed byte
// reads as U+FFFD and is never a separator).
namespace Text {

// "Whitespace and newlines": every code point with the White_Space property.
bool isWhitespaceOrNewline(char32_t c);
// "Whitespace": U+0009 and the space separators (category Zs).
bool isWhitespace(char32_t c);
// Line separators: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t c);

std::string_view trimmedWhitespaceAndNewlines(std::string_view text);
std::string_view trimmedWhitespace(std::string_view text);

// Splits at every line separator code point; "\r\n" gives an empty line
// between the two. The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text);

// Calls `visit` for every line as splitLines would, without building a list.
template <typename Visitor>
void forEachLine(std::string_view text, Visitor&& visit);

// Text read from files and networks loses a leading U+FEFF.
std::string_view strippingByteOrderMark(std::string_view text);

bool isValidUtf8(std::string_view bytes);

// Decodes one code point at `offset`, advancing it; malformed input yields
// U+FFFD and advances one byte. At or past the end: U+FFFD, offset unchanged.
char32_t decodeCodePoint(std::string_view text, std::size_t& offset);
void appendCodePoint(std::string& out, char32_t c);

// Grapheme clusters ("characters" as a reader counts them).
std::size_t characterCount(std::string_view text);
// The first `count` characters, never cutting a cluster.
std::string_view prefixCharacters(std::string_view text, std::size_t count);
// The same within the first `maximumBytes` bytes, which is all it reads of a
// text of any size: a character that goes on past them is left out, and
// when the first one does, the text is cut at the code point boundary at or
// before them.
std::string_view prefixCharacters(std::string_view text, std::size_t count, std::size_t maximumBytes);

// ASCII-only case mapping: codes and identifiers, never affected by locale.
std::string asciiUppercased(std::string_view text);
std::string asciiLowercased(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Position of the first occurrence of `needle` ignoring ASCII case, or npos.
std::size_t findIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from = 0);

// Numbers for scripts, JSON, file names and protocols: locale-free, the
// shortest text that reads back to the same double, always with a fractional
// part or exponent ("5.0", "-20.0", "0.5", "1e+21"); "nan", "inf", "-inf".
std::string formatNumber(double value);
std::string formatInteger(long long value);
// Locale-free reading of a whole string; leading/trailing text (blanks
// included) fails, as do a leading "+", hexadecimal and numbers out of range.
// "nan" and "inf" read back what formatNumber writes for them.
std::optional<double> parseNumber(std::string_view text);
std::optional<long long> parseInteger(std::string_view text);

// Percent-decoding to UTF-8; absent when an escape is malformed or the bytes
// are not valid UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

// The first position at or after `from` holding `first` or `second`, or npos.
// Vectorised: the M3U reader calls it for every line of large lists.
std::size_t findEither(std::string_view text, char first, char second, std::size_t from = 0);
// How many bytes of `text` equal `byte` (vectorised).
std::size_t count(std::string_view text, char byte);
// The first position at or after `from` whose byte may start a line
// separator (0x00 to 0x0D, or the lead byte C2 or E2), or text.size().
std::size_t skipPlainAscii(std::string_view text, std::size_t from);

// ---- implementation of the template ----
template <typename Visitor>
void forEachLine(std::string_view text, Visitor&& visit) {
  std::size_t start = 0;
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size) {
    i = skipPlainAscii(text, i);
    if (i == size) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x0A && byte <= 0x0D) {
      visit(text.substr(start, i - start));
      start = ++i;
      continue;
    }
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // U+0085 is C2 85; U+2028/U+2029 are E2 80 A8/A9.
    if (byte == 0xC2 && i + 1 < size && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      visit(text.substr(start, i - start));
      i += 2;
      start = i;
      continue;
    }
    if (byte == 0xE2 && i + 2 < size && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      visit(text.substr(start, i - start));
      i += 3;
      start = i;
      continue;
    }
    ++i;
  }
  visit(text.substr(start));
}

}  // namespace Text
