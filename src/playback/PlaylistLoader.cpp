#include "playback/PlaylistLoader.h"

#include <string_view>
#include <utility>

#include "platform/LocalFile.h"
#include "platform/Text.h"
#include "playback/PlaylistParser.h"

namespace {

// List bytes as text: UTF-8, else ISO Latin-1 (which reads any bytes).
std::string decodedListText(const HttpClient::Bytes& bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (Text::isValidUtf8(raw)) return std::string(raw);
  std::string text;
  text.reserve(raw.size() + raw.size() / 8);
  for (const unsigned char byte : raw) Text::appendCodePoint(text, byte);
  return text;
}

// Runs on a worker thread. The bytes are freed here as well, once read.
PlaylistLoader::Result readList(HttpClient::Bytes bytes, const Url& base) {
  auto entries = PlaylistParser::parse(decodedListText(bytes), base);
  bytes = {};
  if (entries.empty()) return {std::nullopt, localizedDescription(PlaylistError::empty)};
  return {PlaylistLoader::Entries(std::move(entries)), {}};
}

}  // namespace

PlaylistLoader::PlaylistLoader(HttpClient& httpClient, Scheduler& scheduler)
    : httpClient_(httpClient), scheduler_(scheduler) {}

std::string PlaylistLoader::userAgent() { return std::string("Velmora/") + VELMORA_VERSION; }

void PlaylistLoader::supersede() { request_.renew(); }

void PlaylistLoader::fetch(const Url& url, Completion completion) {
  supersede();
  listRequest_ = httpClient_.get(
      HttpClient::Request{url, timeout_, {{"User-Agent", userAgent()}}},
      [this, request = request_.token(), url, completion = std::move(completion)](HttpClient::Result result) mutable {
        // A list overtaken while it was fetched is not even read, and a
        // stale failure is silent: whoever superseded it reports instead.
        if (!request) return;
        if (result.error) {
          completion(Result{std::nullopt, result.error->message});
          return;
        }
        readInBackground(
            [bytes = std::move(result.response->body), url]() mutable { return readList(std::move(bytes), url); },
            request, WhenStale::stayQuiet, std::move(completion));
      });
}

void PlaylistLoader::readFile(const Url& file, Completion completion) {
  supersede();
  readInBackground(
      [file] {
        HttpClient::Bytes bytes;
        if (auto error = LocalFile::readAll(file.filePath().value_or(std::string()), bytes)) {
          return Result{std::nullopt, *error};
        }
        return readList(std::move(bytes), file);
      },
      request_.token(), WhenStale::reportSuperseded, std::move(completion));
}

void PlaylistLoader::readInBackground(std::function<Result()> read, Lifetime::Token request, WhenStale whenStale,
                                      Completion completion) {
  scheduler_.runInBackground(std::move(read), [request = std::move(request), alive = lifetime_.token(), whenStale,
                                               completion = std::move(completion)](Result result) {
    if (request) {
      completion(std::move(result));
    } else if (alive && whenStale == WhenStale::reportSuperseded) {
      completion(Result{std::nullopt, {}, true});
    }
  });
}
