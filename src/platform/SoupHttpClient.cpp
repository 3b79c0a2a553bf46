#include "platform/SoupHttpClient.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include <libsoup/soup.h>

#include "platform/ErrorText.h"
#include "platform/GLibPtr.h"

namespace {

constexpr const char* invalidAddress = "The address is not valid.";
constexpr const char* timedOutSentence = "The request timed out.";
// Small enough that one chunk is brief work for the main loop.
constexpr gsize chunkSize = 64 * 1024;
// The most a Content-Length may make us set aside before the bytes arrive.
constexpr goffset maximumReservation = 64 * 1024 * 1024;

HttpClient::Result failure(HttpClient::Error::Kind kind, std::string message, int status = 0) {
  HttpClient::Result result;
  result.error = HttpClient::Error{kind, std::move(message), status};
  return result;
}

// Soup only takes http and https addresses with a host; anything else it
// would refuse with a critical warning instead of an error.
GUriPtr parseWebAddress(const std::string& text) {
  GUriPtr uri(g_uri_parse(text.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
  if (!uri) return nullptr;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  if (!web || !host || !*host) return nullptr;
  return uri;
}

// "The server sent more than 64 MB.", in whole megabytes where the limit is one.
std::string tooLargeSentence(std::size_t limit) {
  constexpr std::size_t megabyte = 1024 * 1024;
  if (limit % megabyte == 0) return "The server sent more than " + std::to_string(limit / megabyte) + " MB.";
  return "The server sent more than " + std::to_string(limit) + " bytes.";
}

// Whether the body ended before its framing said it would. Soup 3.2 reports a
// chunked body that the server cut off between two chunks (or before the
// empty last chunk) as a normal end, and the answer would pass as whole. Its
// body stream, at the bottom of the decoding streams soup hands out, knows
// better: it sets its end flag only once the last chunk came, and counts a
// Content-Length down to zero. That state sits in the stream's private data,
// so its place is checked against what the stream tells in public before it
// is believed; a soup whose layout differs is trusted as before (later
// versions fail such a body themselves).
bool bodyEndedEarly(GInputStream* stream) {
  const GType bodyType = g_type_from_name("SoupBodyInputStream");
  if (!bodyType) return false;
  while (stream && !G_TYPE_CHECK_INSTANCE_TYPE(stream, bodyType)) {
    stream = G_IS_FILTER_INPUT_STREAM(stream) ? g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream))
                                              : nullptr;
  }
  if (!stream) return false;
  struct BodyStreamState {
    GInputStream* baseStream;
    SoupEncoding encoding;
    goffset readLength;
    int chunkedState;
    gboolean ended;
  };
  auto* typeClass = static_cast<GTypeClass*>(g_type_class_peek(bodyType));
  if (!typeClass) return false;
  const auto* state = static_cast<const BodyStreamState*>(
      G_STRUCT_MEMBER_P(stream, g_type_class_get_instance_private_offset(typeClass)));
  SoupEncoding encoding = SOUP_ENCODING_UNRECOGNIZED;
  g_object_get(stream, "encoding", &encoding, nullptr);
  const bool layoutKnown = state->baseStream == g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream)) &&
                           state->encoding == encoding && (state->ended == TRUE || state->ended == FALSE);
  if (!layoutKnown) return false;
  if (encoding == SOUP_ENCODING_CHUNKED) return !state->ended;
  return encoding == SOUP_ENCODING_CONTENT_LENGTH && state->readLength > 0;
}

std::optional<Url> finalAddress(SoupMessage* message) {
  GUri* uri = soup_message_get_uri(message);
  if (!uri) return std::nullopt;
  const GCharPtr text(g_uri_to_string(uri));
  return Url::parse(text.get());
}

}  // namespace

// One request from get() until it ends: answered, failed, timed out or
// cancelled. The send callback and a pending failure report hold a
// shared_ptr to it, so it outlives both its Task and its client; the
// time-out needs none, as ending or destroying the transfer cancels it.
struct SoupHttpClient::Transfer final : HttpClient::Task::State, std::enable_shared_from_this<Transfer> {
  explicit Transfer(Scheduler& scheduler) : scheduler(scheduler) {}

  Scheduler& scheduler;
  SoupHttpClient* client = nullptr;
  Completion completion;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GCancellable> cancellable;
  // The answer's body as soup decodes it, and what arrived of it so far
  // (nothing when a sink takes it).
  GObjectPtr<GInputStream> body;
  Bytes received;
  std::size_t receivedSize = 0;
  std::chrono::milliseconds idleLimit{0};
  std::size_t maximumBodySize = 0;
  BodySink sink;
  // The pieces handed to the sink so far; only the newest one's ReadMore reads on.
  std::uint64_t piecesHanded = 0;
  bool awaitingSink = false;
  Scheduler::Job timeout;
  Scheduler::Job failureReport;
  bool timedOut = false;
  bool ended = false;

  ~Transfer() override { end(); }

  // From the Task or the client's destructor: the completion must not run.
  void cancel() override {
    if (ended) return;
    // Dropped at the end of this function, once no member is touched: what it
    // captured may own the Task that is cancelling.
    Completion dropped = std::move(completion);
    end();
    // Soup may answer the cancellation right away; `ended` makes that a no-op.
    if (cancellable) g_cancellable_cancel(cancellable.get());
  }

  void finish(Result result) {
    if (ended) return;
    Completion run = std::move(completion);
    end();
    // Last: the completion may destroy the client or this transfer's Task.
    if (run) run(std::move(result));
  }

  // Every caller holds a reference of its own, so dropping the one the
  // failure report holds never destroys this transfer while it ends.
  void end() {
    ended = true;
    if (client) {
      client->transfers_.erase(this);
      client = nullptr;
    }
    timeout.cancel();
    failureReport.cancel();
  }

  // Reports `result` on a later main-loop turn.
  void finishLater(Result result) {
    failureReport = scheduler.schedule(Scheduler::Duration::zero(),
                                       [transfer = shared_from_this(), result = std::move(result)]() mutable {
                                         transfer->finish(std::move(result));
                                       });
  }

  // The time-out counts time with nothing arriving: it starts with the
  // request and starts over with the answer's headers and with each chunk of
  // its body, so a big list that comes slowly but steadily never times out.
  void armIdleTimer() {
    if (idleLimit.count() <= 0) return;
    // The main loop counts milliseconds in 32 bits; a longer limit waits as long as it can.
    const Scheduler::Duration delay = std::min<Scheduler::Duration>(idleLimit, Scheduler::Duration(UINT_MAX));
    timeout = scheduler.schedule(delay, [this] {
      timedOut = true;
      // The pending read then reports the time-out. Last: soup may answer
      // inside this call, and the completion may destroy this transfer.
      g_cancellable_cancel(cancellable.get());
    });
  }

  // The body arrives in chunks, each one short work for the main loop, into
  // one buffer sized from Content-Length where the server gives it. (Soup's
  // own read-it-all call grows its buffer by doubling and copies it once
  // more at the end: for a list of many megabytes, stalls of 10–20 ms.)
  static void opened(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    auto holder = CallbackData<std::shared_ptr<Transfer>>::take(data);
    Transfer& transfer = **holder;
    GErrorOwner error;
    auto stream = GObjectPtr<GInputStream>::adopt(soup_session_send_finish(SOUP_SESSION(source), asyncResult, error.out()));
    if (transfer.ended) return;
    if (!stream) {
      transfer.finish(transfer.resultOf(error.get()));
      return;
    }
    // An answer outside 2xx fails as it is; its body is never read.
    if (!transfer.succeeded()) {
      transfer.finish(transfer.resultOf(nullptr));
      return;
    }
    transfer.body = std::move(stream);
    transfer.armIdleTimer();
    const goffset length =
        soup_message_headers_get_content_length(soup_message_get_response_headers(transfer.message.get()));
    // The server's figure is only a hint, never trusted for more than a cap.
    if (length > 0 && !transfer.sink) {
      goffset reservation = std::min<goffset>(length, maximumReservation);
      if (transfer.maximumBodySize > 0) reservation = std::min<goffset>(reservation, transfer.maximumBodySize);
      transfer.received.reserve(static_cast<std::size_t>(reservation));
    }
    readNextChunk(std::move(*holder));
  }

  static void readNextChunk(std::shared_ptr<Transfer> transfer) {
    GInputStream* stream = transfer->body.get();
    GCancellable* cancellable = transfer->cancellable.get();
    g_input_stream_read_bytes_async(stream, chunkSize, G_PRIORITY_DEFAULT, cancellable, &Transfer::chunkRead,
                                    CallbackData<std::shared_ptr<Transfer>>::pass(std::move(transfer)));
  }

  static void chunkRead(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    auto holder = CallbackData<std::shared_ptr<Transfer>>::take(data);
    Transfer& transfer = **holder;
    GErrorOwner error;
    const GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), asyncResult, error.out()));
    if (transfer.ended) return;
    if (!chunk) {
      transfer.finish(transfer.resultOf(error.get()));
      return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) {
      if (bodyEndedEarly(transfer.body.get())) {
        GErrorOwner cut;
        g_set_error_literal(cut.out(), G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "The body ended early.");
        transfer.finish(transfer.resultOf(cut.get()));
        return;
      }
      transfer.finish(transfer.resultOf(nullptr));
      return;
    }
    if (transfer.maximumBodySize > 0 && size > transfer.maximumBodySize - transfer.receivedSize) {
      transfer.finish(failure(Error::Kind::tooLarge, tooLargeSentence(transfer.maximumBodySize)));
      return;
    }
    transfer.receivedSize += size;
    if (transfer.sink) {
      handToSink(std::move(*holder), Bytes(bytes, bytes + size));
      return;
    }
    transfer.received.insert(transfer.received.end(), bytes, bytes + size);
    transfer.armIdleTimer();
    readNextChunk(std::move(*holder));
  }

  // Nothing more is read, and the idle time-out waits, until the sink asks
  // for more with the ReadMore of this piece.
  static void handToSink(std::shared_ptr<Transfer> transfer, Bytes piece) {
    transfer->timeout.cancel();
    transfer->awaitingSink = true;
    const std::uint64_t number = ++transfer->piecesHanded;
    ReadMore readMore = [transfer, number] {
      if (transfer->ended || !transfer->awaitingSink || transfer->piecesHanded != number) return;
      transfer->awaitingSink = false;
      transfer->armIdleTimer();
      readNextChunk(transfer);
    };
    // The sink may cancel the transfer or destroy its Task; the ReadMore it
    // was handed keeps the transfer alive.
    transfer->sink(std::move(piece), std::move(readMore));
  }

  bool succeeded() const {
    const auto status = soup_message_get_status(message.get());
    return status >= 200 && status <= 299;
  }

  // The outcome once soup has answered: `error` if it failed, else the
  // status and, for a 2xx answer, the body received so far.
  Result resultOf(const GError* error) {
    if (error) {
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      // Soup's own I/O inactivity limit counts as a time-out as well.
      if ((cancelled && timedOut) || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return failure(Error::Kind::timedOut, timedOutSentence);
      if (cancelled) return failure(Error::Kind::cancelled, englishErrorSentence(error));
      return failure(Error::Kind::transport, englishErrorSentence(error));
    }
    const int status = static_cast<int>(soup_message_get_status(message.get()));
    if (status < 200 || status > 299) return failure(Error::Kind::httpStatus, httpStatusSentence(status), status);
    Response response;
    response.status = status;
    response.body = std::move(received);
    response.finalURL = finalAddress(message.get());
    Result result;
    result.response = std::move(response);
    return result;
  }
};

SoupHttpClient::SoupHttpClient() : SoupHttpClient(Options{}) {}

SoupHttpClient::SoupHttpClient(Options options)
    : scheduler_(options.scheduler), session_(GObjectPtr<SoupSession>::adopt(
          // The connection limits can only be set as the session is made.
          soup_session_new_with_options("max-conns-per-host", std::max(options.connectionsPerHost, 1), "max-conns",
                                        std::max(options.connections, 1), nullptr))) {
  // Soup otherwise asks GIO's default resolver, which follows the desktop's
  // settings and the http_proxy variables. A null user agent keeps soup from
  // adding one of its own.
  g_object_set(session_.get(), "proxy-resolver", nullptr, "user-agent", nullptr, nullptr);
  if (options.keepCookies) {
    const auto jar = GObjectPtr<SoupCookieJar>::adopt(soup_cookie_jar_new());
    soup_session_add_feature(session_.get(), SOUP_SESSION_FEATURE(jar.get()));
  }
}

SoupHttpClient::~SoupHttpClient() {
  // Cancelling removes each transfer from the set, so walk a copy, and keep
  // each one alive while it cancels.
  std::vector<std::shared_ptr<Transfer>> running;
  running.reserve(transfers_.size());
  for (Transfer* transfer : transfers_) running.push_back(transfer->shared_from_this());
  for (const auto& transfer : running) transfer->cancel();
}

HttpClient::Task SoupHttpClient::get(Request request, Completion completion) {
  auto transfer = std::make_shared<Transfer>(scheduler_);
  transfer->client = this;
  transfer->completion = std::move(completion);
  transfers_.insert(transfer.get());

  const GUriPtr uri = parseWebAddress(request.url.absoluteString());
  if (!uri) {
    transfer->finishLater(failure(Error::Kind::transport, invalidAddress));
    return Task(transfer);
  }
  transfer->message = GObjectPtr<SoupMessage>::adopt(soup_message_new_from_uri(SOUP_METHOD_GET, uri.get()));
  SoupMessageHeaders* headers = soup_message_get_request_headers(transfer->message.get());
  for (const auto& [name, value] : request.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());

  transfer->cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  transfer->idleLimit = request.timeout;
  transfer->maximumBodySize = request.maximumBodySize;
  transfer->sink = std::move(request.bodySink);
  transfer->armIdleTimer();
  soup_session_send_async(session_.get(), transfer->message.get(), G_PRIORITY_DEFAULT, transfer->cancellable.get(),
                          &Transfer::opened, CallbackData<std::shared_ptr<Transfer>>::pass(transfer));
  return Task(transfer);
}

HttpClient& HttpClient::shared() {
  static NeverDestroyed<SoupHttpClient> client;
  return client.get();
}

HttpClient::Bytes HttpClient::joined(std::vector<Bytes> pieces) {
  std::size_t size = 0;
  for (const auto& piece : pieces) size += piece.size();
  Bytes body;
  body.reserve(size);
  for (auto& piece : pieces) {
    body.insert(body.end(), piece.begin(), piece.end());
    piece = {};
  }
  return body;
}
