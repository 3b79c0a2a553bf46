/*
 * Answers HTTP requests on a loopback port through libsoup, from replies registered by path or
 * from files in registered folders. handle() records a request and passes it to answer(), which
 * tries the registered replies, then the folders, and then falls back to a 404. A reply with a
 * delay, several parts or no answer at all is paused by hold() and kept in `held_` until its timer
 * finishes it, its client leaves or the server is destroyed. Delays and later parts run on
 * Scheduler::main(), so that loop must be turning for them to arrive.
 */
#include "support/TestHttpServer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <stdexcept>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "platform/GLibPtr.h"
#include "platform/Scheduler.h"

namespace {

// The sizes are compared first, so a name that is merely the start of the other does not match.
bool equalIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && g_ascii_strncasecmp(left.data(), right.data(), left.size()) == 0;
}

using SharedReply = std::shared_ptr<const TestHttpServer::Reply>;

// The body is lent to soup, not copied: a benchmark's list of many megabytes
// would otherwise be copied on the main loop it measures. The reply stays
// alive until soup lets go of the body, even if the path is served anew.
void setReply(SoupServerMessage* message, const SharedReply& reply) {
  soup_server_message_set_status(message, static_cast<guint>(reply->status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : reply->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // Comes after the reply's own headers, so `contentType` replaces any Content-Type among them.
  soup_message_headers_replace(headers, "Content-Type", reply->contentType.c_str());
  const GBytesPtr body(g_bytes_new_with_free_func(reply->body.data(), reply->body.size(),
                                                  &CallbackData<SharedReply>::destroy,
                                                  CallbackData<SharedReply>::pass(reply)));
  SoupMessageBody* responseBody = soup_server_message_get_response_body(message);
  soup_message_body_append_bytes(responseBody, body.get());
  // Ends a chunked answer (a reply may ask for one in its headers).
  soup_message_body_complete(responseBody);
}

struct ByteRange {
  goffset first = 0;
  goffset last = 0;  // inclusive
};

// The whole text must be a number that fits: "12" gives 12, while "", "12x" and a value too large
// for goffset give nothing.
std::optional<goffset> readNumber(std::string_view text) {
  goffset value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One "bytes=first-last", "bytes=first-" or "bytes=-suffix" range; absent for
// anything else, which is then answered in full as servers may.
enum class RangeKind { none, satisfiable, unsatisfiable };
// `range` is written only for a satisfiable result; for the other two it must not be used.
RangeKind parseRange(const char* header, goffset size, ByteRange& range) {
  if (!header) return RangeKind::none;
  std::string_view text(header);
  constexpr std::string_view unit = "bytes=";
  if (text.substr(0, unit.size()) != unit) return RangeKind::none;
  text.remove_prefix(unit.size());
  const auto dash = text.find('-');
  if (dash == std::string_view::npos || text.find(',') != std::string_view::npos) return RangeKind::none;
  const auto first = readNumber(text.substr(0, dash));
  const auto last = readNumber(text.substr(dash + 1));
  // Nothing before the dash asks for the last bytes of the file: of 1000 bytes, "-200" gives 800
  // to 999, and "-5000" is cut to the whole file, 0 to 999. No bytes can be given for "-0" or from
  // an empty file.
  if (!first) {
    if (!last) return RangeKind::none;
    if (*last == 0 || size == 0) return RangeKind::unsatisfiable;
    range = {std::max<goffset>(0, size - *last), size - 1};
    return RangeKind::satisfiable;
  }
  // A backwards range such as "500-100" counts as no range, while a start at or past the end, such
  // as "1000-" of 1000 bytes, is unsatisfiable.
  if (last && *last < *first) return RangeKind::none;
  if (*first >= size) return RangeKind::unsatisfiable;
  // The end may overshoot: "900-5000" of 1000 bytes becomes 900 to 999.
  range = {*first, last ? std::min(*last, size - 1) : size - 1};
  return RangeKind::satisfiable;
}

// The guess rests on the file name alone, since no contents are passed. GLib's content type is
// then turned into a MIME type, with a general binary type when there is none.
std::string contentTypeOf(const std::filesystem::path& file) {
  const GCharPtr type(g_content_type_guess(file.filename().c_str(), nullptr, 0, nullptr));
  const GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  return mime ? mime.get() : "application/octet-stream";
}

// The list soup_server_get_uris() returns, with the addresses in it.
struct UriListFree {
  void operator()(GSList* list) const { g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(g_uri_unref)); }
};
using UriListPtr = std::unique_ptr<GSList, UriListFree>;
using MappedFilePtr = std::unique_ptr<GMappedFile, GLibFree<g_mapped_file_unref>>;

}  // namespace

// An answer held back by pause(): released by its timer, by the client
// going away, or by the server's destruction.
struct TestHttpServer::HeldReply {
  // Not owning: the server owns this object through `held_` and clears that list in its
  // destructor.
  TestHttpServer* server = nullptr;
  GObjectPtr<SoupServerMessage> message;
  SharedReply reply;
  // The delay's timer, or the next turn's release of a reply whose client
  // left; destroying the reply cancels it.
  Scheduler::Job scheduled;
  gulong disconnectedHandler = 0;
  // Of a reply sent in parts.
  std::size_t partsSent = 0;

  // This body runs before the members are destroyed, so `message` still holds the object the
  // handler is removed from. Without the removal, a later signal would reach a deleted reply.
  ~HeldReply() {
    if (disconnectedHandler) g_signal_handler_disconnect(message.get(), disconnectedHandler);
  }
};

// Gives the first match in stored order, so a repeated header yields only its first value.
std::optional<std::string> TestHttpServer::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalIgnoringCase(key, name)) return value;
  return std::nullopt;
}

TestHttpServer::TestHttpServer() : server_(GObjectPtr<SoupServer>::adopt(soup_server_new(nullptr, nullptr))) {
  // The null path makes this the handler for all paths; `this` is handed back to handle() as
  // `self`.
  soup_server_add_handler(server_.get(), nullptr, &TestHttpServer::handle, this, nullptr);
  GErrorOwner error;
  // Port 0 lets the system pick a free port, so servers running side by side do not collide. The
  // chosen number is read back below.
  if (!soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out())) {
    const std::string message = error ? error.get()->message : "unknown error";
    throw std::runtime_error("The test server could not listen: " + message);
  }
  const UriListPtr uris(soup_server_get_uris(server_.get()));
  if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  if (port_ <= 0) throw std::runtime_error("The test server has no port.");
}

TestHttpServer::~TestHttpServer() {
  // Timers and signal handlers go first so nothing calls back into this
  // object while the connections close.
  held_.clear();
  soup_server_disconnect(server_.get());
}

// Adds a missing leading slash, so "a.mp4" and "/a.mp4" give the same address. The path is not
// escaped here; text that does not parse throws.
Url TestHttpServer::url(std::string_view path) const {
  std::string text = "http://127.0.0.1:" + std::to_string(port_);
  if (path.empty() || path.front() != '/') text += '/';
  text += path;
  auto url = Url::parse(text);
  if (!url) throw std::invalid_argument("Not an address: " + text);
  return *url;
}

// The path must equal the request's path exactly, leading slash included. Serving it again
// replaces only the map's pointer: an answer already held keeps the reply it started with.
void TestHttpServer::serve(std::string path, Reply reply) {
  replies_[std::move(path)] = std::make_shared<const Reply>(std::move(reply));
}

void TestHttpServer::serveDirectory(std::string prefix, std::filesystem::path folder) {
  directories_[std::move(prefix)] = std::move(folder);
}

// Counts by path alone, whatever the method or query.
int TestHttpServer::requestCount(std::string_view path) const {
  int count = 0;
  for (const auto& request : requests_)
    if (request.path == path) ++count;
  return count;
}

void TestHttpServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
  auto* server = static_cast<TestHttpServer*>(self);
  Request request;
  request.method = soup_server_message_get_method(message);
  request.path = path ? path : "";
  if (const char* query = g_uri_get_query(soup_server_message_get_uri(message))) request.query = query;
  SoupMessageHeadersIter iterator;
  soup_message_headers_iter_init(&iterator, soup_server_message_get_request_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iterator, &name, &value)) request.headers.emplace_back(name, value);
  // Recorded before answering, so a request that never gets an answer is counted too. `request` is
  // moved from here, which is why the path below comes from the stored copy.
  server->requests_.push_back(std::move(request));
  server->answer(message, server->requests_.back().path);
}

// Registered replies come before folders, so a test can replace a single file of a served folder.
void TestHttpServer::answer(SoupServerMessage* message, const std::string& path) {
  if (const auto found = replies_.find(path); found != replies_.end()) {
    const SharedReply& reply = found->second;
    if (reply->neverAnswer || reply->delay.count() > 0 || reply->parts > 1)
      hold(message, reply);
    else
      setReply(message, reply);
    return;
  }
  if (answerFromDirectory(message, path)) return;
  setReply(message, std::make_shared<const Reply>(Reply{.status = 404, .body = "Not found", .contentType = "text/plain"}));
}

void TestHttpServer::hold(SoupServerMessage* message, const std::shared_ptr<const Reply>& reply) {
  auto held = std::make_unique<HeldReply>();
  held->server = this;
  held->message = GObjectPtr<SoupServerMessage>::ref(message);
  held->reply = reply;
  // A client that gives up closes the connection and its answer is moot. The
  // release waits for the next turn: soup is still emitting on the message.
  // Raw pointers are enough: destroying the reply cancels its job and
  // disconnects the handler.
  held->disconnectedHandler = g_signal_connect_swapped(
      message, "disconnected", G_CALLBACK(+[](HeldReply* held) {
        // This job takes the place of a pending delay or next part, as a reply has one job at a
        // time.
        held->scheduled = Scheduler::main().schedule(Scheduler::Duration::zero(),
                                                     [held] { held->server->release(held); });
      }),
      held.get());
  // A reply that is never answered gets no timer and stays paused until its client leaves or the
  // server is destroyed.
  if (!reply->neverAnswer) {
    // A longer delay is cut to the largest count an unsigned int can hold.
    const auto delay = std::min<Scheduler::Duration>(reply->delay, Scheduler::Duration(UINT_MAX));
    held->scheduled = Scheduler::main().schedule(delay, [held = held.get()] {
      if (held->reply->parts > 1) {
        held->server->sendNextPart(held);
        return;
      }
      // The answer is filled in while the message is still paused; soup starts sending it after
      // the unpause.
      setReply(held->message.get(), held->reply);
      soup_server_message_unpause(held->message.get());
      // Must stay last: it destroys `held` along with the job that is running.
      held->server->release(held);
    });
  }
  // Without the pause soup would send the still empty response once the handler returned.
  soup_server_message_pause(message);
  held_.push_back(std::move(held));
}

// Sends one part per call and schedules the next, until the last part releases `held`.
void TestHttpServer::sendNextPart(HeldReply* held) {
  const Reply& reply = *held->reply;
  SoupServerMessage* message = held->message.get();
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  // Status and headers go out ahead of the body, so they are set with the first part only. Chunked
  // encoding lets the body go out piece by piece without announcing its length.
  if (held->partsSent == 0) {
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : reply.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    soup_message_headers_replace(headers, "Content-Type", reply.contentType.c_str());
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  }
  const std::size_t size = reply.body.size();
  // Multiplying before dividing makes each part begin where the one before ended, and the last end
  // at the full size: 10 bytes in 3 parts are cut at 0, 3, 6 and 10.
  const std::size_t begin = size * held->partsSent / reply.parts;
  const std::size_t end = size * (held->partsSent + 1) / reply.parts;
  soup_message_body_append(body, SOUP_MEMORY_COPY, reply.body.data() + begin, end - begin);
  ++held->partsSent;
  if (held->partsSent == reply.parts) {
    // Marks the end of the chunked body before sending resumes, so the client sees the answer
    // finish. `held` is gone after the release, hence the return.
    soup_message_body_complete(body);
    soup_server_message_unpause(message);
    release(held);
    return;
  }
  // Soup pauses a chunked answer by itself when it runs out of chunks, so each part needs its own
  // unpause.
  soup_server_message_unpause(message);
  held->scheduled =
      Scheduler::main().schedule(reply.partInterval, [held] { held->server->sendNextPart(held); });
}

// Finds the reply by address and destroys it; `held` is invalid afterwards.
void TestHttpServer::release(HeldReply* held) {
  held_.remove_if([held](const std::unique_ptr<HeldReply>& entry) { return entry.get() == held; });
}

// Each false return comes before the message is touched, so answer() can still write its 404.
bool TestHttpServer::answerFromDirectory(SoupServerMessage* message, const std::string& path) {
  // The longest prefix wins, so nested folders can be served separately.
  const std::filesystem::path* folder = nullptr;
  std::string_view rest;
  std::size_t matched = 0;
  for (const auto& [prefix, directory] : directories_) {
    // With "/media" and "/media/hls" registered, "/media/hls/a.ts" takes the second and leaves
    // "/a.ts". The null check lets an empty prefix match, as its size of 0 is not above `matched`.
    if (path.compare(0, prefix.size(), prefix) == 0 && (folder == nullptr || prefix.size() > matched)) {
      folder = &directory;
      matched = prefix.size();
      rest = std::string_view(path).substr(prefix.size());
    }
  }
  if (!folder) return false;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const GCharPtr decoded(g_uri_unescape_string(std::string(rest).c_str(), nullptr));
  if (!decoded) return false;
  const std::filesystem::path relative(decoded.get());
  for (const auto& part : relative)
    if (part == "..") return false;
  const std::filesystem::path file = *folder / relative;
  std::error_code error;
  // A folder is not a regular file, so asking for one ends in the 404, not a listing.
  if (!std::filesystem::is_regular_file(file, error)) return false;

  // The bytes taken from the mapping hold their own reference to it, so `mapped` may go at return
  // while soup is still sending.
  const MappedFilePtr mapped(g_mapped_file_new(file.c_str(), FALSE, nullptr));
  if (!mapped) return false;
  // Mapped, not read: media files can be large and are sent as they are paged in.
  const GBytesPtr contents(g_mapped_file_get_bytes(mapped.get()));
  const auto size = static_cast<goffset>(g_bytes_get_size(contents.get()));

  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  ByteRange range;
  const char* rangeHeader = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
  switch (parseRange(rangeHeader, size, range)) {
    case RangeKind::unsatisfiable:
      soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
      soup_message_headers_replace(headers, "Content-Range", ("bytes */" + std::to_string(size)).c_str());
      break;
    case RangeKind::satisfiable: {
      soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
      soup_message_headers_set_content_range(headers, range.first, range.last, size);
      soup_message_headers_set_content_type(headers, contentTypeOf(file).c_str(), nullptr);
      // `last` is inclusive, hence the added 1: 200 to 499 is 300 bytes. The part refers to the
      // mapped contents and copies nothing.
      const GBytesPtr part(g_bytes_new_from_bytes(contents.get(), static_cast<gsize>(range.first),
                                                  static_cast<gsize>(range.last - range.first + 1)));
      soup_message_body_append_bytes(soup_server_message_get_response_body(message), part.get());
      break;
    }
    // Also reached for a Range header that parseRange() does not take, such as one listing several
    // ranges; the whole file is sent.
    case RangeKind::none:
      soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
      soup_message_headers_set_content_type(headers, contentTypeOf(file).c_str(), nullptr);
      soup_message_body_append_bytes(soup_server_message_get_response_body(message), contents.get());
      break;
  }
  return true;
}
