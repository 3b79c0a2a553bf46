#include "playback/PlaylistParser.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/Text.h"

namespace PlaylistParser {
namespace {

constexpr std::string_view infoPrefix = "#EXTINF:";

// What an "#EXTINF:" line gives to the next address line.
struct PendingInfo {
  std::optional<std::string> name;
  std::optional<Url> logo;
  std::optional<std::string> group;
  std::optional<std::string> country;
};

// The attributes an "#EXTINF:" line is read for.
enum Attribute : std::size_t { tvgName, tvgLogo, groupTitle, tvgCountry, country, tvgID, attributeCount };
constexpr std::string_view attributeNames[attributeCount] = {"tvg-name",    "tvg-logo", "group-title",
                                                             "tvg-country", "country",  "tvg-id"};

// The value of each name="value" in the line, where the first occurrence of
// the name followed by `="` counts, the name matched in any letter case. As a
// plain substring match "country" also matches the tail of "tvg-country";
// values in single quotes or without quotes are not read. Every occurrence
// ends in `="`, so one walk over those finds all six names.
using AttributeValues = std::array<std::optional<std::string_view>, attributeCount>;

AttributeValues attributes(std::string_view line) {
  AttributeValues values;
  std::array<bool, attributeCount> located{};
  std::size_t remaining = attributeCount;
  for (std::size_t equals = line.find('='); equals != std::string_view::npos && remaining > 0;
       equals = line.find('=', equals + 1)) {
    if (equals == 0 || equals + 1 >= line.size() || line[equals + 1] != '"') continue;
    // Every name ends in a lower-case letter; ORing in 0x20 folds the byte
    // before "=" so most names are ruled out without a full comparison.
    const char lastLetter = static_cast<char>(line[equals - 1] | 0x20);
    for (std::size_t attribute = 0; attribute < attributeCount; ++attribute) {
      const std::string_view name = attributeNames[attribute];
      if (located[attribute] || equals < name.size() || name.back() != lastLetter ||
          !Text::equalsIgnoringAsciiCase(line.substr(equals - name.size(), name.size()), name))
        continue;
      located[attribute] = true;
      --remaining;
      const std::size_t valueBegin = equals + 2;
      const std::size_t close = line.find('"', valueBegin);
      if (close == std::string_view::npos) continue;
      const auto value = Text::trimmedWhitespaceAndNewlines(line.substr(valueBegin, close - valueBegin));
      if (!value.empty()) values[attribute] = value;
    }
  }
  return values;
}

// A code is exactly two characters, upper-cased.
std::optional<std::string> twoCharacterCode(std::string_view piece) {
  if (piece.size() < 2) return std::nullopt;
  std::string code = Text::asciiUppercased(piece);
  const bool twoAsciiLetters =
      code.size() == 2 && static_cast<unsigned char>(code[0]) < 0x80 && static_cast<unsigned char>(code[1]) < 0x80;
  if (!twoAsciiLetters && Text::characterCount(code) != 2) return std::nullopt;
  return code;
}

bool isCountrySeparator(char c) { return c == ',' || c == ';' || c == ' '; }

// "tr;de" gives TR, "TUR" gives nothing.
std::optional<std::string> normalizedCountryCode(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::size_t begin = 0;
  while (begin < value->size() && isCountrySeparator((*value)[begin])) ++begin;
  std::size_t end = begin;
  while (end < value->size() && !isCountrySeparator((*value)[end])) ++end;
  return twoCharacterCode(value->substr(begin, end - begin));
}

// "Channel.us" and "Channel.us@HD" give US; "tr" gives TR; "abc" nothing.
std::optional<std::string> inferredCountryCode(std::optional<std::string_view> channelID) {
  if (!channelID) return std::nullopt;
  std::string_view text = *channelID;
  // The first piece between "@" signs, or the whole value when there is none.
  std::size_t begin = text.find_first_not_of('@');
  if (begin != std::string_view::npos) {
    const std::size_t end = text.find('@', begin);
    text = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
  }
  // The last piece between points.
  const std::size_t lastEnd = text.find_last_not_of('.');
  if (lastEnd == std::string_view::npos) return std::nullopt;
  const std::size_t lastPoint = text.rfind('.', lastEnd);
  const std::size_t pieceBegin = lastPoint == std::string_view::npos ? 0 : lastPoint + 1;
  return twoCharacterCode(text.substr(pieceBegin, lastEnd + 1 - pieceBegin));
}

// The comma that ends the attribute part: the first one outside a quoted
// value, so a group such as "News, Sport" keeps its comma. A line whose
// quotes never close falls back to its first comma.
std::size_t nameSeparator(std::string_view line) {
  bool inQuotes = false;
  for (std::size_t i = Text::findEither(line, '"', ',', infoPrefix.size()); i != std::string_view::npos;
       i = Text::findEither(line, '"', ',', i + 1)) {
    if (line[i] == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      return i;
    }
  }
  return inQuotes ? line.find(',', infoPrefix.size()) : std::string_view::npos;
}

PendingInfo readInfoLine(std::string_view line, const Url& base) {
  PendingInfo info;
  const std::size_t comma = nameSeparator(line);
  if (comma != std::string_view::npos) {
    auto name = Text::trimmedWhitespace(line.substr(comma + 1));
    if (!name.empty()) info.name = std::string(name);
  }
  const AttributeValues values = attributes(line);
  if (!info.name && values[tvgName]) info.name = std::string(*values[tvgName]);
  if (values[tvgLogo]) info.logo = Url::parse(*values[tvgLogo], base);
  if (values[groupTitle]) info.group = std::string(*values[groupTitle]);

  info.country = normalizedCountryCode(values[tvgCountry] ? values[tvgCountry] : values[country]);
  if (!info.country) info.country = inferredCountryCode(values[tvgID]);
  return info;
}

// A name from the address itself: its decoded file name, else its host.
std::string nameFromAddress(const Url& url) {
  std::string_view path = url.encodedPath();
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!segment.empty()) {
    if (auto decoded = Text::percentDecoded(segment); decoded && !decoded->empty()) return *decoded;
  }
  if (auto host = url.host()) return *host;
  return "Stream";
}

// How many entries `text` can hold at most: one per line that is neither
// blank nor a comment. Lines are cut at line feeds only, which may count
// fewer lines than the reader sees, never more.
std::size_t addressLineBound(std::string_view text) {
  std::size_t count = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    std::size_t first = position;
    while (first < end && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r')) ++first;
    if (first < end && text[first] != '#') ++count;
    position = end + 1;
  }
  return count;
}

// The address of a trimmed line that is neither blank nor an "#EXTINF:" line.
std::optional<Url> addressOfTrimmedLine(std::string_view line, const Url& base) {
  if (line.front() == '#') return std::nullopt;
  return Url::parse(line, base);
}

// Reads a stretch of the list that starts at a line boundary.
std::vector<PlaylistEntry> parseLines(std::string_view text, const Url& base) {
  // Reserved once from a bound that real entries reach (a list of nothing
  // but line feeds reserves nothing), so a large list is not copied as it grows.
  std::vector<PlaylistEntry> entries;
  entries.reserve(addressLineBound(text));
  PendingInfo pending;
  Text::forEachLine(text, [&](std::string_view rawLine) {
    const std::string_view line = Text::trimmedWhitespaceAndNewlines(rawLine);
    if (line.empty()) return;
    if (line.starts_with(infoPrefix)) {
      pending = readInfoLine(line, base);
      return;
    }
    auto url = addressOfTrimmedLine(line, base);
    if (!url) return;
    std::string name = pending.name ? std::move(*pending.name) : nameFromAddress(*url);
    entries.push_back(PlaylistEntry{Uuid::random(), std::move(name), std::move(*url), std::move(pending.logo),
                                    std::move(pending.group), std::move(pending.country)});
    pending = PendingInfo{};
  });
  return entries;
}

constexpr std::size_t minimumPieceBytes = 1u << 20;
constexpr unsigned maximumPieces = 8;

// Cuts the list into about `count` pieces, each cut just before a line that
// begins with "#EXTINF:". That line replaces whatever an earlier line left
// pending, so every piece reads exactly as it does within the whole list.
std::vector<std::string_view> pieces(std::string_view text, unsigned count) {
  constexpr std::string_view cutMark = "\n#EXTINF:";
  std::vector<std::string_view> result;
  std::size_t begin = 0;
  for (unsigned index = 1; index < count; ++index) {
    const std::size_t nominal = text.size() / count * index;
    if (nominal <= begin) continue;
    const std::size_t mark = text.find(cutMark, nominal);
    if (mark == std::string_view::npos) break;
    result.push_back(text.substr(begin, mark + 1 - begin));
    begin = mark + 1;
  }
  result.push_back(text.substr(begin));
  return result;
}

}  // namespace

std::optional<Url> addressOfLine(std::string_view line, const Url& base) {
  std::size_t lines = 0;
  std::string_view only;
  Text::forEachLine(line, [&](std::string_view piece) {
    ++lines;
    only = piece;
  });
  if (lines != 1) return std::nullopt;
  only = Text::trimmedWhitespaceAndNewlines(only);
  if (only.empty()) return std::nullopt;
  return addressOfTrimmedLine(only, base);
}

std::vector<PlaylistEntry> parse(std::string_view text, const Url& base, unsigned maximumThreads) {
  text = Text::strippingByteOrderMark(text);
  unsigned threads = maximumThreads != 0 ? maximumThreads : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(
      std::min<std::size_t>({threads, maximumPieces, text.size() / minimumPieceBytes}));
  if (threads <= 1) return parseLines(text, base);

  // Large lists (a hundred thousand channels) are read in parallel pieces.
  const auto parts = pieces(text, threads);
  std::vector<std::vector<PlaylistEntry>> results(parts.size());
  std::vector<bool> started(parts.size(), false);
  // What a worker ran into (memory running out), handed to the caller: an
  // exception leaving a thread would end the process.
  std::vector<std::exception_ptr> failures(parts.size());
  {
    std::vector<std::jthread> workers;
    workers.reserve(parts.size());
    for (std::size_t index = 1; index < parts.size(); ++index) {
      try {
        workers.emplace_back([&results, &failures, &parts, &base, index] {
          try {
            results[index] = parseLines(parts[index], base);
          } catch (...) {
            failures[index] = std::current_exception();
          }
        });
        started[index] = true;
      } catch (const std::system_error&) {
        break;  // no more threads to be had: this thread reads the rest
      }
    }
    try {
      results[0] = parseLines(parts[0], base);
      for (std::size_t index = 1; index < parts.size(); ++index) {
        if (!started[index]) results[index] = parseLines(parts[index], base);
      }
    } catch (...) {
      failures[0] = std::current_exception();
    }
  }
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }

  std::size_t total = 0;
  for (const auto& result : results) total += result.size();
  std::vector<PlaylistEntry> entries = std::move(results[0]);
  entries.reserve(total);
  for (std::size_t index = 1; index < results.size(); ++index) {
    std::move(results[index].begin(), results[index].end(), std::back_inserter(entries));
    results[index] = {};
  }
  return entries;
}

}  // namespace PlaylistParser
