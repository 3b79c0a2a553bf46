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

void PlaylistLoader::supersede() { request_.renew(); }

void PlaylistLoader::fetch(const Url& url, Completion completion) {
  supersede();
  listRequest_ = httpClient_.get(
      HttpClient::Request{url, timeout_, {}},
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
            request, std::move(completion));
      });
}

void PlaylistLoader::readFile(const Url& file, Completion completion) {
  // Checked against the loader's life only, not against the request: an
  // import overtaken by a newer load still completes.
  readInBackground(
      [file] {
        HttpClient::Bytes bytes;
        if (auto error = LocalFile::readAll(file.filePath().value_or(std::string()), bytes)) {
          return Result{std::nullopt, *error};
        }
        return readList(std::move(bytes), file);
      },
      lifetime_.token(), std::move(completion));
}

void PlaylistLoader::readInBackground(std::function<Result()> read, Lifetime::Token token, Completion completion) {
  scheduler_.runInBackground(std::move(read),
                             [token = std::move(token), completion = std::move(completion)](Result result) {
                               if (!token) return;
                               completion(std::move(result));
                             });
}
