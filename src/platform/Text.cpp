/*
 * Decodes, validates, trims, measures and searches UTF-8 text, and converts numbers and percent
 * escapes. Validation, trimming at both ends and the cluster walk over malformed text go through
 * decodeCodePoint, so they agree on what counts as a malformed byte. Counting and cutting
 * characters first try an ASCII shortcut, then walk cluster boundaries with an ICU iterator kept
 * per thread, the one piece of state that outlives a call. The byte scanners at the end take
 * sixteen bytes a step where SSE2 exists and leave the rest to a plain loop; skipPlainAscii drives
 * forEachLine, on which splitLines rests.
 */
#include "platform/Text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace Text {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char toUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr bool isAsciiLetter(char c) { return toLowerAscii(c) >= 'a' && toLowerAscii(c) <= 'z'; }

// Decodes the code point that ends exactly at `end`, or reports U+FFFD with a
// length of one byte when the last byte is not the end of a well-formed
// sequence. Forward decoding always lands on the same boundary, because a
// lead byte can never sit inside another sequence.
char32_t decodeCodePointBefore(std::string_view text, std::size_t end, std::size_t& length) {
  // `end` must be at least 1, or this subtraction wraps. The loop then backs over at most three
  // continuation bytes, as no sequence is longer than four.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  std::size_t offset = start;
  // The text is cut at `end` so that the decoder cannot take in bytes after it.
  const char32_t c = decodeCodePoint(text.substr(0, end), offset);
  // A sequence counts only if it stops exactly at `end`. For E2 82 the decoder fails at E2 and
  // advances to 1, not 2, so the 82 alone is reported as U+FFFD.
  if (offset == end && !(c == replacementCharacter && end - start == 1 &&
                         static_cast<unsigned char>(text[start]) >= 0x80)) {
    length = end - start;
    return c;
  }
  length = 1;
  return replacementCharacter;
}

// `matches` sees U+FFFD for a malformed byte; neither whitespace test accepts that, so trimming
// stops there. Text made up wholly of matches gives an empty view, since the second loop never
// goes below `begin`.
template <typename Predicate>
std::string_view trimmed(std::string_view text, Predicate matches) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!matches(decodeCodePoint(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t length = 0;
    if (!matches(decodeCodePointBefore(text, end, length))) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

// Without a carriage return each ASCII byte is a character of its own, so bytes can stand for
// characters. CR LF is one cluster, which would break that count.
bool isAsciiWithoutCarriageReturn(std::string_view text) {
  for (unsigned char byte : text) {
    if (byte >= 0x80 || byte == '\r') return false;
  }
  return true;
}

// One character iterator per thread: creating one loads the break rules.
icu::BreakIterator* characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A failed creation leaves null for the rest of the thread's life, as the initializer runs
    // once per thread; forEachClusterEnd then visits nothing.
    if (U_FAILURE(status)) created.reset();
    return created;
  }();
  return iterator.get();
}

// Walks the cluster boundaries of `text` (byte offsets, after 0), stopping
// when `visit` returns false. Invalid UTF-8 goes through UTF-16 so that each
// malformed byte is its own U+FFFD, as everywhere else here.
template <typename Visitor>
void forEachClusterEnd(std::string_view text, Visitor visit) {
  // Every walk on a thread shares this iterator, so `visit` must not start another walk: that
  // would replace the text under this one.
  icu::BreakIterator* iterator = characterIterator();
  if (iterator == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  if (isValidUtf8(text)) {
    // Over a UTF-8 UText the iterator reports native indexes, which are byte offsets, so they need
    // no mapping back.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
      for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        if (!visit(static_cast<std::size_t>(end))) break;
      }
    }
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    return;
  }
  icu::UnicodeString units;
  std::vector<std::size_t> byteOffsets;  // byte offset for every UTF-16 unit, plus the end
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    const char32_t c = decodeCodePoint(text, offset);
    units.append(static_cast<UChar32>(c));
    // Gives each UTF-16 unit just added the byte offset where its code point starts; a code point
    // beyond U+FFFF adds two units with the same offset. For "a", a stray FF and "b" the table is
    // 0, 1, 2, and then 3 for the end.
    byteOffsets.resize(static_cast<std::size_t>(units.length()), start);
  }
  // The last boundary equals the number of units, so the table needs this one entry more.
  byteOffsets.push_back(text.size());
  iterator->setText(units);
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
    if (!visit(byteOffsets[static_cast<std::size_t>(end)])) break;
  }
  iterator->setText(icu::UnicodeString());
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isWhitespaceOrNewline(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Tab is a control character, not a space separator, so it is named by hand. Line separators are
// left out, unlike in isWhitespaceOrNewline.
bool isWhitespace(char32_t c) {
  if (c < 0x80) return c == ' ' || c == '\t';
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) {
  return trimmed(text, isWhitespaceOrNewline);
}

std::string_view trimmedWhitespace(std::string_view text) { return trimmed(text, isWhitespace); }

// There is one more line than there are separators: empty text gives one empty line, and "a\n"
// gives "a" and an empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  forEachLine(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::string_view strippingByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t offset = 0;
  const std::size_t size = bytes.size();
  while (offset < size) {
    // Long ASCII runs are the common case; check eight bytes at a time.
    if (offset + 8 <= size) {
      // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each byte, so
      // byte order does not matter.
      std::uint64_t chunk;
      std::memcpy(&chunk, bytes.data() + offset, 8);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        offset += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const std::size_t start = offset;
    // Both conditions are needed: a U+FFFD really present in the text (EF BF BD) decodes to the
    // same value but advances three bytes.
    if (decodeCodePoint(bytes, offset) == replacementCharacter && offset - start == 1) return false;
  }
  return true;
}

char32_t decodeCodePoint(std::string_view text, std::size_t& offset) {
  const std::size_t size = text.size();
  if (offset >= size) return replacementCharacter;
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) {
    ++offset;
    return lead;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms and F5 upwards only values past U+10FFFF, so they
  // fall to the last branch with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++offset;
    return replacementCharacter;
  }
  // A sequence cut off by the end of the text is malformed. Like every failure here it advances
  // one byte, so the bytes after the lead are examined on their own.
  if (size - offset < length) {
    ++offset;
    return replacementCharacter;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[offset + i]);
    if (!isContinuation(byte)) {
      ++offset;
      return replacementCharacter;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    c = (c << 6) | (byte & 0x3F);
  }
  // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 gives 0, below
  // 0x800), surrogates (ED A0 80 gives 0xD800) and values past the last code point (F4 90 80 80
  // gives 0x110000).
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++offset;
    return replacementCharacter;
  }
  offset += length;
  return c;
}

void appendCodePoint(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD is written and the output
  // stays valid.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The lead byte carries the high bits and each later byte six more: U+00E9 gives 0xC0 | 3 and
    // 0x80 | 0x29, which is C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t characterCount(std::string_view text) {
  if (isAsciiWithoutCarriageReturn(text)) return text.size();
  std::size_t count = 0;
  // If the thread has no iterator nothing is visited and the count stays 0, even for text that is
  // not empty.
  forEachClusterEnd(text, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string_view prefixCharacters(std::string_view text, std::size_t count) {
  if (count == 0) return text.substr(0, 0);
  // Two ASCII characters other than CR LF always have a boundary between them.
  const std::size_t probe = std::min(text.size(), count + 1);
  // The probe takes in one byte past `count` because a combining mark there would belong to the
  // last character. For "e" followed by U+0301 and a count of 1, the second byte is not ASCII, so
  // the cluster walk decides.
  if (isAsciiWithoutCarriageReturn(text.substr(0, probe))) return text.substr(0, count);
  std::size_t seen = 0;
  // Stays at the full size when the text has fewer than `count` clusters.
  std::size_t end = text.size();
  forEachClusterEnd(text, [&](std::size_t clusterEnd) {
    if (++seen < count) return true;
    end = clusterEnd;
    return false;
  });
  return text.substr(0, end);
}

std::string_view prefixCharacters(std::string_view text, std::size_t count, std::size_t maximumBytes) {
  if (text.size() <= maximumBytes) return prefixCharacters(text, count);
  std::size_t end = maximumBytes;
  // Steps back to the start of the code point that crosses the limit. With "abc€" and a limit of
  // 4, byte 4 is a continuation byte and byte 3 is the lead, so `end` becomes 3. Reading text[end]
  // is in range because the text is longer than the limit.
  for (int back = 0; back < 3 && end > 0 && isContinuation(static_cast<unsigned char>(text[end])); ++back) --end;
  // One code point more: whether a cluster ends at a position depends only
  // on what comes before it and the code point there, so every boundary of
  // this look-ahead but its own end is one of the whole text.
  std::size_t next = end;
  decodeCodePoint(text, next);
  const std::string_view lookahead = text.substr(0, next);
  const std::string_view prefix = prefixCharacters(lookahead, count);
  // A prefix within `end` finishes on a real boundary. A longer one must be the whole look-ahead,
  // whose last cluster crosses the limit.
  if (prefix.size() <= end) return prefix;
  const std::size_t clusters = characterCount(lookahead);
  // Drops that last cluster: "abc€" with a limit of 4 has four clusters, so three remain. If it is
  // the only one, the cut falls at the code point boundary instead.
  return clusters > 1 ? prefixCharacters(lookahead, clusters - 1) : text.substr(0, end);
}

std::string asciiUppercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toUpperAscii(c);
  return out;
}

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  }
  return true;
}

std::size_t findIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from) {
  // `from` is compared first, as the subtraction would wrap if it were past the end. An empty
  // needle is then found at `from`, even at the very end.
  if (from > haystack.size() || needle.size() > haystack.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const std::size_t lastStart = haystack.size() - needle.size();
  const auto matchesAt = [&](std::size_t start) {
    return equalsIgnoringAsciiCase(haystack.substr(start, needle.size()), needle);
  };

  // A caseless byte of the needle can be found with a single memchr.
  const auto anchor = std::find_if(needle.begin(), needle.end(), [](char c) { return !isAsciiLetter(c); });
  if (anchor != needle.end()) {
    const std::size_t shift = static_cast<std::size_t>(anchor - needle.begin());
    for (std::size_t start = from; start <= lastStart;) {
      // Searches only where the anchor can stand for starts from `start` to `lastStart`. For
      // "ab-c" in "xab-C" the shift is 2 and lastStart is 1, so bytes 2 and 3 are searched; the
      // hit at 3 gives start 1.
      const void* hit = std::memchr(haystack.data() + start + shift, *anchor, lastStart - start + 1);
      if (hit == nullptr) break;
      start = static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data()) - shift;
      if (matchesAt(start)) return start;
      ++start;
    }
    return std::string_view::npos;
  }

  // All letters: follow the next occurrence of each case of the first one.
  // Each memchr result is kept until passed, so the scan stays linear.
  const auto locate = [&](char c, std::size_t start) {
    // Needed before the subtraction below, which would wrap once the scan has passed the last
    // possible start.
    if (start > lastStart) return std::string_view::npos;
    const void* hit = std::memchr(haystack.data() + start, c, lastStart - start + 1);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
  };
  const char lower = toLowerAscii(needle[0]);
  const char upper = toUpperAscii(needle[0]);
  std::size_t nextLower = locate(lower, from);
  std::size_t nextUpper = locate(upper, from);
  while (true) {
    // npos is the largest value, so the minimum is a real position as long as either case still
    // occurs.
    const std::size_t start = std::min(nextLower, nextUpper);
    if (start == std::string_view::npos) return start;
    if (matchesAt(start)) return start;
    // Only the occurrence just tried is looked up again; the other still lies ahead.
    if (start == nextLower) {
      nextLower = locate(lower, start + 1);
    } else {
      nextUpper = locate(upper, start + 1);
    }
  }
}

std::string formatNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // to_chars writes 5.0 as "5", which would read as an integer, so ".0" is added. "1e+21" already
  // has an exponent and stays.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string formatInteger(long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also succeeds on a number followed by other text: for "12px" it stops at index 2,
  // so the end pointer must be compared as well.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<long long> parseInteger(std::string_view text) {
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The same end check makes "5.0" fail here, since reading stops at the dot.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t percent = text.find('%', i);
    out.append(text.substr(i, percent == std::string_view::npos ? std::string_view::npos : percent - i));
    if (percent == std::string_view::npos) break;
    // An escape takes three bytes, so this keeps the two digit reads below within the text.
    if (text.size() - percent < 3) return std::nullopt;
    const int high = hexValue(text[percent + 1]);
    const int low = hexValue(text[percent + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i = percent + 3;
  }
  // Checked once at the end because one character may span several escapes, as in "%C3%A9". "%00"
  // passes and leaves a NUL in the result, which callers must expect.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::size_t findEither(std::string_view text, char first, char second, std::size_t from) {
  const std::size_t size = text.size();
  const char* data = text.data();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wantFirst = _mm_set1_epi8(first);
  const __m128i wantSecond = _mm_set1_epi8(second);
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, wantFirst), _mm_cmpeq_epi8(chunk, wantSecond)));
    // Bit k of the mask stands for byte k of the chunk, so the lowest set bit is the earliest
    // match.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  // Takes the last bytes, fewer than sixteen, or the whole range without SSE2. A `from` past the
  // end skips both loops and gives npos.
  for (; i < size; ++i) {
    if (data[i] == first || data[i] == second) return i;
  }
  return std::string_view::npos;
}

std::size_t count(std::string_view text, char byte) {
  const std::size_t size = text.size();
  const char* data = text.data();
  std::size_t total = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // Matches are sparse (line ends): clearing bits one by one beats a
    // popcount, which is a library call without -mpopcnt.
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))); mask != 0;
         mask &= mask - 1)
      ++total;
  }
#endif
  for (; i < size; ++i) total += data[i] == byte ? 1 : 0;
  return total;
}

std::size_t skipPlainAscii(std::string_view text, std::size_t from) {
  const std::size_t size = text.size();
  const char* data = text.data();
  std::size_t i = from;
#if defined(__SSE2__)
  // Only U+000A to U+000D and the lead bytes of U+0085 (C2) and U+2028/9 (E2)
  // can start a line separator; text in other scripts is skipped whole.
  const __m128i controlLimit = _mm_set1_epi8(0x0D);
  const __m128i leadC2 = _mm_set1_epi8(static_cast<char>(0xC2));
  const __m128i leadE2 = _mm_set1_epi8(static_cast<char>(0xE2));
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // The unsigned minimum with 0x0D leaves a byte unchanged only if it is at most 0x0D. A signed
    // comparison would also pick bytes from 0x80 up.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, controlLimit), chunk);
    const __m128i leads = _mm_or_si128(_mm_cmpeq_epi8(chunk, leadC2), _mm_cmpeq_epi8(chunk, leadE2));
    const int mask = _mm_movemask_epi8(_mm_or_si128(control, leads));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    // Must test the same set as the vector loop. A hit is only a candidate: a tab or the start of
    // "é" would also be considered by forEachLine, which steps over bytes that begin no separator.
    if (byte <= 0x0D || byte == 0xC2 || byte == 0xE2) return i;
  }
  return size;
}

}  // namespace Text
