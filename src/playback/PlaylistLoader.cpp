#include "playback/PlaylistLoader.h"

#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ListAddressRule.h"
#include "platform/LocalFile.h"
#include "platform/Text.h"
#include "playback/PlaylistParser.h"

namespace {

// Far above any real channel list, and a bound on what one load may cost.
constexpr std::size_t maximumListSize = 64 * 1024 * 1024;

enum class UnicodeForm { utf16LittleEndian, utf16BigEndian, utf32LittleEndian, utf32BigEndian };

// The form a byte-order mark at the start names, and the mark's length.
std::optional<std::pair<UnicodeForm, std::size_t>> byteOrderMark(std::string_view raw) {
  // UTF-32's marks first: UTF-16's little-endian mark begins UTF-32's.
  if (raw.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return std::pair(UnicodeForm::utf32LittleEndian, 4);
  if (raw.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return std::pair(UnicodeForm::utf32BigEndian, 4);
  if (raw.starts_with("\xFF\xFE")) return std::pair(UnicodeForm::utf16LittleEndian, 2);
  if (raw.starts_with("\xFE\xFF")) return std::pair(UnicodeForm::utf16BigEndian, 2);
  return std::nullopt;
}

// UTF-16 or UTF-32 text as UTF-8; what does not decode (a lone surrogate, a
// value past U+10FFFF, a cut-off last unit) becomes U+FFFD.
std::string decodedUnicode(std::string_view text, UnicodeForm form) {
  const bool wide = form == UnicodeForm::utf32LittleEndian || form == UnicodeForm::utf32BigEndian;
  const bool bigEndian = form == UnicodeForm::utf16BigEndian || form == UnicodeForm::utf32BigEndian;
  const std::size_t unitSize = wide ? 4 : 2;
  const auto unitAt = [&](std::size_t offset) {
    char32_t unit = 0;
    for (std::size_t byte = 0; byte < unitSize; ++byte) {
      const auto value = static_cast<unsigned char>(text[offset + (bigEndian ? byte : unitSize - 1 - byte)]);
      unit = (unit << 8) | value;
    }
    return unit;
  };
  constexpr char32_t replacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  for (; offset + unitSize <= text.size(); offset += unitSize) {
    char32_t unit = unitAt(offset);
    if (!wide && unit >= 0xD800 && unit <= 0xDBFF && offset + 2 * unitSize <= text.size()) {
      const char32_t low = unitAt(offset + unitSize);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        offset += unitSize;
      }
    }
    const bool valid = unit <= 0x10FFFF && !(unit >= 0xD800 && unit <= 0xDFFF);
    Text::appendCodePoint(out, valid ? unit : replacement);
  }
  if (offset < text.size()) Text::appendCodePoint(out, replacement);
  return out;
}

// List bytes as text: UTF-16 or UTF-32 when a byte-order mark says so, else
// UTF-8, else ISO Latin-1 (which reads any bytes).
std::string decodedListText(const HttpClient::Bytes& bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const auto mark = byteOrderMark(raw)) return decodedUnicode(raw.substr(mark->second), mark->first);
  if (Text::isValidUtf8(raw)) return std::string(raw);
  std::string text;
  text.reserve(raw.size() + raw.size() / 8);
  for (const unsigned char byte : raw) Text::appendCodePoint(text, byte);
  return text;
}

// Runs on a worker thread. The bytes are freed here as well, once read. A
// list that needs more memory than there is fails like any unreadable list.
// Entries the list may not lead to (mpv's own schemes, local files named by a
// list from the web, devices) are left out, as addresses the reader cannot use.
PlaylistLoader::Result readList(HttpClient::Bytes bytes, const Url& base, ListAddressRule::ListSource source) {
  try {
    auto entries = PlaylistParser::parse(decodedListText(bytes), base);
    bytes = {};
    std::erase_if(entries,
                  [source](const PlaylistEntry& entry) { return !ListAddressRule::allows(entry.url, source); });
    if (entries.empty()) return {std::nullopt, localizedDescription(PlaylistError::empty)};
    return {PlaylistLoader::Entries(std::move(entries)), {}};
  } catch (const std::bad_alloc&) {
    return {std::nullopt, localizedDescription(PlaylistError::tooLarge)};
  }
}

}  // namespace

PlaylistLoader::PlaylistLoader(HttpClient& httpClient, Scheduler& scheduler)
    : httpClient_(httpClient), scheduler_(scheduler) {}

std::string PlaylistLoader::userAgent() { return std::string("Velmora/") + VELMORA_VERSION; }

void PlaylistLoader::supersede() {
  request_.renew();
  // A list nobody will read need not come down the wire.
  listRequest_.cancel();
}

void PlaylistLoader::fetch(const Url& url, Completion completion) {
  supersede();
  HttpClient::Request request{url, timeout_, {{"User-Agent", userAgent()}}, maximumListSize};
  // Kept as the pieces arrive and joined on the worker: one buffer grown on
  // the main loop would be copied whole each time it doubles (a compressed
  // or chunked body names no length to size it from).
  auto pieces = std::make_shared<std::vector<HttpClient::Bytes>>();
  request.bodySink = [pieces](HttpClient::Bytes piece, HttpClient::ReadMore readMore) {
    pieces->push_back(std::move(piece));
    readMore();
  };
  listRequest_ = httpClient_.get(
      std::move(request), [this, request = request_.token(), url, pieces,
                           completion = std::move(completion)](HttpClient::Result result) mutable {
        // A list overtaken while it was fetched is not even read, and a
        // stale failure is silent: whoever superseded it reports instead.
        if (!request) return;
        if (result.error) {
          completion(Result{std::nullopt, result.error->message});
          return;
        }
        readInBackground(
            [body = std::move(*pieces), url]() mutable { return readList(HttpClient::joined(std::move(body)), url, ListAddressRule::ListSource::web); },
            request, WhenStale::stayQuiet, std::move(completion));
      });
}

void PlaylistLoader::readFile(const Url& file, Completion completion) {
  supersede();
  readInBackground(
      [file] {
        HttpClient::Bytes bytes;
        if (auto error = LocalFile::readAll(file.filePath().value_or(std::string()), bytes, maximumListSize)) {
          return Result{std::nullopt, *error};
        }
        return readList(std::move(bytes), file, ListAddressRule::ListSource::localFile);
      },
      request_.token(), WhenStale::reportSuperseded, std::move(completion));
}

void PlaylistLoader::readInBackground(std::function<Result()> read, Lifetime::Token request, WhenStale whenStale,
                                      Completion completion) {
  scheduler_.runInBackground(std::move(read), [this, request = std::move(request), alive = lifetime_.token(), whenStale,
                                               completion = std::move(completion)](Result result) {
    if (request) {
      completion(std::move(result));
      return;
    }
    if (alive && whenStale == WhenStale::reportSuperseded) completion(Result{std::nullopt, {}, true});
    // A stale list of many entries is let go on a worker, as a replaced one is.
    if (alive && result.entries) scheduler_.runInBackground([stale = std::move(result)]() mutable { stale = {}; }, [] {});
  });
}
