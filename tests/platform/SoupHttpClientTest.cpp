/*
 * Drives the libsoup HTTP client against small local servers and checks what reaches the
 * completion: a response, or an error with a kind, a status and an English sentence. A test sets
 * up the server's answers, starts a GET and turns the main loop until the completion has stored
 * its result, mostly through fetch(). Tests of streaming, cancelling and lifetimes keep the task
 * handle themselves, because dropping it cancels the request. Where something must not happen, a
 * later request is run to its end first, so that a stray callback has had its chance to arrive.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <libsoup/soup.h>

#include "platform/ErrorText.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "platform/SoupHttpClient.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/RawHttpServer.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"

using namespace std::chrono_literals;
using Kind = HttpClient::Error::Kind;

namespace {

// Only an upper bound: each wait ends as soon as its condition holds, so the length costs time
// only in a test that fails.
constexpr auto generousWait = 30s;

HttpClient::Request requestFor(const Url& url, HttpClient::Headers headers = {}) {
  HttpClient::Request request{url};
  request.headers = std::move(headers);
  return request;
}

// Starts a GET and waits for its completion.
HttpClient::Result fetch(HttpClient& client, HttpClient::Request request) {
  // The task handle stays in a local until the wait is over, since destroying it would cancel the
  // request. If nothing arrives in time, the failure is recorded and a default Result is returned,
  // so callers still check for a response or an error.
  std::optional<HttpClient::Result> result;
  auto task = client.get(std::move(request), [&](HttpClient::Result answer) { result = std::move(answer); });
  EXPECT_TRUE(runMainLoopUntil([&] { return result.has_value(); }, generousWait)) << "no completion";
  return result ? std::move(*result) : HttpClient::Result{};
}

std::string bodyText(const HttpClient::Result& result) {
  // A failed request and an empty body both give an empty string here, so a test that must tell
  // them apart checks response first.
  if (!result.response) return {};
  return std::string(result.response->body.begin(), result.response->body.end());
}

// A port on 127.0.0.1 that nothing listens on: bound once, then closed.
int closedPort() {
  // The zeroed address asks for port 0, which makes the kernel pick a free port, and getsockname()
  // reads back which one. listen() is never called, so connecting to that port is refused. Returns
  // 0 when no port could be had.
  const int socketDescriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socketDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(socketDescriptor);
    return 0;
  }
  close(socketDescriptor);
  return ntohs(address.sin_port);
}

// Sets an environment variable for one test and restores it afterwards.
struct ScopedVariable {
  std::string name;
  // Absent when the variable was not set at all, which differs from being set to an empty text.
  // The destructor needs this to choose between setting and unsetting.
  std::optional<std::string> saved;
  ScopedVariable(std::string variable, const char* value) : name(std::move(variable)) {
    // Copied into a string, because the pointer from getenv() may stop being valid once setenv()
    // changes the same variable.
    if (const char* old = std::getenv(name.c_str())) saved = old;
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }
  ~ScopedVariable() {
    if (saved)
      setenv(name.c_str(), saved->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

std::string everyByteValue() {
  std::string body;
  // Four rounds of 256 values make 1024 bytes, with every value next to its neighbours, including
  // NUL and those above 127.
  for (int round = 0; round < 4; ++round)
    for (int value = 0; value < 256; ++value) body.push_back(static_cast<char>(value));
  return body;
}

std::string randomBytes(std::size_t size) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 generator(20240611);
  std::string body(size, '\0');
  for (auto& byte : body) byte = static_cast<char>(generator() & 0xFF);
  return body;
}

class SoupHttpClientTest : public testing::Test {
protected:
  // Declared before the client, so the client goes first at the end of a test and never outlives
  // the server it talks to.
  TestHttpServer server;
  SoupHttpClient client;
};

// --- Bodies ---------------------------------------------------------------

// Bodies are made when a test runs, not when tests are registered: the large
// one would otherwise slow the start of every test process.
struct BodyCase {
  // The name serves as the test's suffix and in failure messages. make is a plain function
  // pointer, which lambdas without captures convert to.
  const char* name;
  std::string (*make)();
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class SoupHttpClientBodyTest : public SoupHttpClientTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(SoupHttpClientBodyTest, DeliversTheBodyByteForByte) {
  const std::string body = GetParam().make();
  server.serve("/body", {.body = body});
  const auto result = fetch(client, requestFor(server.url("/body")));
  ASSERT_TRUE(result.response) << (result.error ? result.error->message : "");
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.response->status, 200);
  // Compared separately from the contents, so that a short or long body fails with two readable
  // numbers.
  EXPECT_EQ(result.response->body.size(), body.size());
  // Not EXPECT_EQ: a failure would print twenty megabytes.
  EXPECT_TRUE(bodyText(result) == body);
  EXPECT_EQ(result.response->finalURL, server.url("/body"));
}

// The text with NUL bytes passes its length of 8, because a string built from the bare literal
// would stop at the first NUL and hold only "a".
INSTANTIATE_TEST_SUITE_P(Bodies, SoupHttpClientBodyTest,
                         testing::Values(BodyCase{"Empty", [] { return std::string(); }},
                                         BodyCase{"TextWithNulBytes", [] { return std::string("a\0b\0\0c\r\n", 8); }},
                                         BodyCase{"EveryByteValue", &everyByteValue},
                                         BodyCase{"TwentyMegabytes", [] { return randomBytes(20 * 1024 * 1024); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoupHttpClientTest, ABodyWithoutALengthArrivesWhole) {
  // Sent chunked, with no Content-Length to size the buffer from.
  const std::string body = randomBytes(3 * 1024 * 1024 + 17);
  // The odd 17 bytes make the total 3145745, so the body does not end on a round buffer size and
  // the last piece is a partial one.
  server.serve("/chunked", {.body = body, .headers = {{"Transfer-Encoding", "chunked"}}});
  const auto result = fetch(client, requestFor(server.url("/chunked")));
  ASSERT_TRUE(result.response) << (result.error ? result.error->message : "");
  EXPECT_EQ(server.requests().back().path, "/chunked");
  EXPECT_TRUE(bodyText(result) == body);
}

// The limit of 1048576 bytes has to hold for both kinds of answer: one announces its 3145728 bytes
// in advance, the other is chunked and reveals its size only as it arrives.
TEST_F(SoupHttpClientTest, ABodyOverTheCallersLimitFailsAsTooLarge) {
  const std::string body = randomBytes(3 * 1024 * 1024);
  server.serve("/sized", {.body = body});
  server.serve("/unsized", {.body = body, .headers = {{"Transfer-Encoding", "chunked"}}});
  server.serve("/fits", {.body = body.substr(0, 1024 * 1024)});
  for (const char* path : {"/sized", "/unsized"}) {
    SCOPED_TRACE(path);
    auto request = requestFor(server.url(path));
    request.maximumBodySize = 1024 * 1024;
    const auto result = fetch(client, request);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, Kind::tooLarge);
    EXPECT_EQ(result.error->message, "The server sent more than 1 MB.");
  }
  // The limit is inclusive: exactly 1048576 bytes pass, and only a body that goes beyond them is
  // refused.
  auto exact = requestFor(server.url("/fits"));
  exact.maximumBodySize = 1024 * 1024;
  const auto fits = fetch(client, exact);
  ASSERT_TRUE(fits.response) << "a body of exactly the limit is taken";
  EXPECT_EQ(fits.response->body.size(), 1024u * 1024u);
}

// Raw answers, as a server that goes away in the middle of its body sends
// them: only a body that reaches its announced end counts.
struct CutCase {
  const char* name;
  const char* answer;
  // The body when it is whole; absent when the answer must fail.
  std::optional<std::string> body;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class SoupHttpClientCutTest : public testing::TestWithParam<CutCase> {
protected:
  SoupHttpClient client;
};

TEST_P(SoupHttpClientCutTest, OnlyABodyThatReachesItsEndCounts) {
  const RawHttpServer raw(GetParam().answer);
  // Every answer is fetched twice, once collected by the client and once through a sink, because
  // both ways must agree on what a complete body is.
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "collected");
    HttpClient::Request request = requestFor(raw.url());
    std::string streamedBody;
    if (streamed) {
      request.bodySink = [&](HttpClient::Bytes piece, HttpClient::ReadMore readMore) {
        streamedBody.append(piece.begin(), piece.end());
        // Asks for the next piece from inside the sink, so the client has to cope with readMore
        // being called before the sink has returned.
        readMore();
      };
    }
    const auto result = fetch(client, std::move(request));
    if (GetParam().body) {
      ASSERT_TRUE(result.response) << result.error->message;
      // With a sink the bytes go there and the response's own body stays empty, so the text is
      // taken from where this pass put it.
      EXPECT_EQ(streamed ? streamedBody : bodyText(result), *GetParam().body);
    } else {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error->kind, Kind::transport);
      EXPECT_EQ(result.error->message, "The network connection was lost.");
    }
  }
}

// Each failing answer stops short of the end it announced: 9 of 100 bytes, 3 of 5 bytes in a
// chunk, or no final zero chunk with its blank line. The chunk size 2f is hexadecimal for 47, the
// exact length of the playlist text, so that chunk is whole and only the ending is absent. Without
// a length or chunks, as in the last case, the close itself is the end.
INSTANTIATE_TEST_SUITE_P(
    Answers, SoupHttpClientCutTest,
    testing::Values(
        CutCase{"LengthNotReached", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", std::nullopt},
        CutCase{"CutAfterAWholeChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                       "2f\r\n#EXTM3U\n#EXTINF:-1,Channel One\nhttp://a/1.m3u8\n\r\n",
                std::nullopt},
        CutCase{"CutBeforeAChunksLineEnd", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello",
                std::nullopt},
        CutCase{"CutInsideAChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", std::nullopt},
        CutCase{"CutBeforeAnyChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", std::nullopt},
        CutCase{"CutBeforeTheClosingLine", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
                std::nullopt},
        CutCase{"WholeChunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                "hello"},
        CutCase{"WholeWithLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        CutCase{"EndedByTheClose", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello", "hello"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Streamed bodies --------------------------------------------------------

// A sink that holds each piece until the test asks for the next, and checks
// that the client never hands a piece while one is held.
struct HeldPieces {
  std::string received;
  std::size_t pieces = 0;
  std::size_t largestPiece = 0;
  std::size_t handedWhileHeld = 0;
  // Set while a piece is held and empty otherwise, so it doubles as the flag that the tests wait
  // on.
  HttpClient::ReadMore readMore;

  // The sink keeps a pointer to this object, which therefore has to outlive the request and must
  // not be moved while it runs.
  HttpClient::BodySink sink() {
    return [this](HttpClient::Bytes piece, HttpClient::ReadMore more) {
      if (readMore) ++handedWhileHeld;
      received.append(piece.begin(), piece.end());
      ++pieces;
      largestPiece = std::max(largestPiece, piece.size());
      readMore = std::move(more);
    };
  }
  // Clears readMore before calling the old one. The call may hand over the next piece at once,
  // which would otherwise be counted as arriving while one is held, and its new callback would be
  // lost. Call this only while a piece is held.
  void askForMore() { std::exchange(readMore, nullptr)(); }
};

TEST_F(SoupHttpClientTest, AStreamedBodyComesAPieceAtATimeAndOnlyWhenAskedFor) {
  const std::string body = randomBytes(3 * 1024 * 1024 + 5);
  server.serve("/sized", {.body = body});
  server.serve("/unsized", {.body = body, .headers = {{"Transfer-Encoding", "chunked"}}});
  for (const char* path : {"/sized", "/unsized"}) {
    SCOPED_TRACE(path);
    // Declared before the task, so when the loop body ends the request is dropped before the
    // object its sink writes to.
    HeldPieces held;
    auto request = requestFor(server.url(path));
    request.bodySink = held.sink();
    std::optional<HttpClient::Result> result;
    auto task = client.get(std::move(request), [&](HttpClient::Result answer) { result = std::move(answer); });
    while (!result) {
      // Waits for either outcome, since after the last piece the client completes without calling
      // the sink again.
      ASSERT_TRUE(runMainLoopUntil([&] { return held.readMore || result; }, generousWait));
      if (result) break;
      // Whatever the main loop has ready, no further piece comes while one is held.
      drainMainLoop();
      EXPECT_FALSE(result) << "completed while a piece was held";
      held.askForMore();
    }
    ASSERT_TRUE(result->response) << (result->error ? result->error->message : "");
    EXPECT_EQ(result->response->status, 200);
    EXPECT_TRUE(result->response->body.empty());
    EXPECT_TRUE(held.received == body);
    EXPECT_EQ(held.handedWhileHeld, 0u);
    EXPECT_LE(held.largestPiece, 64u * 1024u);
    // Follows from the 64 KB bound on a piece: 3145733 / 65536 rounds down to 48, so fewer pieces
    // could not have carried the body.
    EXPECT_GE(held.pieces, body.size() / (64 * 1024));
  }
}

TEST_F(SoupHttpClientTest, AStreamedBodyOverTheLimitFailsAsTooLarge) {
  server.serve("/endless", {.body = randomBytes(3 * 1024 * 1024), .headers = {{"Transfer-Encoding", "chunked"}}});
  std::size_t received = 0;
  auto request = requestFor(server.url("/endless"));
  request.maximumBodySize = 1024 * 1024;
  request.bodySink = [&](HttpClient::Bytes piece, HttpClient::ReadMore readMore) {
    received += piece.size();
    readMore();
  };
  const auto result = fetch(client, std::move(request));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, Kind::tooLarge);
  EXPECT_EQ(result.error->message, "The server sent more than 1 MB.");
  // The piece that would cross the limit is not passed on, so a consumer never sees more than it
  // allowed.
  EXPECT_LE(received, 1024u * 1024u);
}

TEST(SoupHttpClientStreamTest, TheTimeOutWaitsWhileTheSinkHoldsAPiece) {
  TestHttpServer server;
  // Stands in for the client's clock, so an hour can pass in an instant and real delays play no
  // part in the time-out.
  ManualScheduler clock;
  SoupHttpClient client(SoupHttpClient::Options{.scheduler = clock});
  server.serve("/body", {.body = randomBytes(256 * 1024)});
  HeldPieces held;
  auto request = requestFor(server.url("/body"));
  request.timeout = 1s;
  request.bodySink = held.sink();
  std::optional<HttpClient::Result> result;
  auto task = client.get(std::move(request), [&](HttpClient::Result answer) { result = std::move(answer); });
  // The body is 256 KB and a piece holds at most 64 KB, so holding the first one leaves the
  // transfer unfinished.
  ASSERT_TRUE(runMainLoopUntil([&] { return held.readMore != nullptr; }, generousWait));
  // A consumer busy for an hour is not a silent server.
  clock.advance(1h);
  drainMainLoop();
  EXPECT_FALSE(result);
  // The clock stands still from here on, so the remaining pieces cannot time out however long they
  // really take.
  while (!result) {
    held.askForMore();
    ASSERT_TRUE(runMainLoopUntil([&] { return held.readMore || result; }, generousWait));
  }
  EXPECT_TRUE(result->response) << (result->error ? result->error->message : "");
  EXPECT_EQ(held.received.size(), 256u * 1024u);
}

TEST_F(SoupHttpClientTest, ACancelledStreamIgnoresALateReadMore) {
  server.serve("/body", {.body = randomBytes(256 * 1024)});
  HeldPieces held;
  auto request = requestFor(server.url("/body"));
  request.bodySink = held.sink();
  bool called = false;
  auto task = client.get(std::move(request), [&](HttpClient::Result) { called = true; });
  ASSERT_TRUE(runMainLoopUntil([&] { return held.readMore != nullptr; }, generousWait));
  task.cancel();
  // The consumer may hold readMore longer than the request lives. Calling it after the cancel must
  // neither fetch another piece nor complete.
  held.askForMore();
  // A whole second transfer on the same client gives the cancelled one plenty of main-loop turns
  // in which a stray piece or completion would show.
  ASSERT_TRUE(fetch(client, requestFor(server.url("/body"))).response);
  drainMainLoop();
  EXPECT_FALSE(called);
  EXPECT_EQ(held.pieces, 1u);
}

TEST_F(SoupHttpClientTest, CountsEvery2xxStatusAsSuccess) {
  server.serve("/created", {.status = 201, .body = "made"});
  server.serve("/empty", {.status = 204});
  const auto created = fetch(client, requestFor(server.url("/created")));
  ASSERT_TRUE(created.response);
  EXPECT_EQ(created.response->status, 201);
  EXPECT_EQ(bodyText(created), "made");
  const auto empty = fetch(client, requestFor(server.url("/empty")));
  ASSERT_TRUE(empty.response);
  EXPECT_EQ(empty.response->status, 204);
  // A 204 answer has no body by definition, and that must come out as a success with nothing in
  // it, not as an error.
  EXPECT_TRUE(empty.response->body.empty());
}

// --- Request headers ------------------------------------------------------

TEST_F(SoupHttpClientTest, SendsTheCallersHeadersExactlyAsGiven) {
  server.serve("/headers", {.body = "ok"});
  // The token's double space, comma, semicolon and equals sign would show any trimming, splitting
  // or rewriting of the value.
  const HttpClient::Headers headers = {
      {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Velmora/0.1 Test"},
      {"Referer", "https://example.com/page?id=7"},
      {"X-Velmora-Token", "a  b,c;d=e"},
  };
  ASSERT_TRUE(fetch(client, requestFor(server.url("/headers"), headers)).response);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/headers");
  for (const auto& [name, value] : headers) EXPECT_EQ(requests[0].header(name), value) << name;
  // Looking up a header yields one value and would hide a second User-Agent added by the library,
  // so the raw list is counted, ignoring case as HTTP does.
  int userAgents = 0;
  for (const auto& [name, value] : requests[0].headers)
    if (g_ascii_strcasecmp(name.c_str(), "User-Agent") == 0) ++userAgents;
  EXPECT_EQ(userAgents, 1);
}

TEST_F(SoupHttpClientTest, SendsNoUserAgentOfItsOwn) {
  server.serve("/plain", {.body = "ok"});
  ASSERT_TRUE(fetch(client, requestFor(server.url("/plain"))).response);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compared with nullopt, not with an empty text: the header must be absent altogether.
  EXPECT_EQ(requests[0].header("User-Agent"), std::nullopt);
}

TEST_F(SoupHttpClientTest, SendsTheQueryAsWritten) {
  server.serve("/search", {.body = "ok"});
  // The escapes have to survive both parsing and sending. Decoding %2F would put a slash into the
  // query, and normalising %20 might turn it into a plus sign.
  const auto url = Url::parse(server.url("/search").absoluteString() + "?q=a%20b&x=%2F");
  ASSERT_TRUE(url);
  ASSERT_TRUE(fetch(client, requestFor(*url)).response);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].query, "q=a%20b&x=%2F");
}

// --- Statuses outside 2xx -------------------------------------------------

class SoupHttpClientStatusTest : public SoupHttpClientTest, public testing::WithParamInterface<int> {};

TEST_P(SoupHttpClientStatusTest, ReportsTheStatusWithASentence) {
  const int status = GetParam();
  // The server sends a body along with the status, yet the result must hold an error and no
  // response, so an error page cannot pass for content.
  server.serve("/status", {.status = status, .body = "error page"});
  const auto result = fetch(client, requestFor(server.url("/status")));
  EXPECT_FALSE(result.response);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, Kind::httpStatus);
  EXPECT_EQ(result.error->status, status);
  EXPECT_EQ(result.error->message, httpStatusSentence(status));
  EXPECT_NE(result.error->message.find(std::to_string(status)), std::string::npos);
}

// 300 belongs here because it comes without a Location header, which leaves nothing to follow, so
// it is reported like any other failed status.
INSTANTIATE_TEST_SUITE_P(Statuses, SoupHttpClientStatusTest, testing::Values(300, 403, 404, 410, 500, 503));

// --- Redirects ------------------------------------------------------------

class SoupHttpClientRedirectTest : public SoupHttpClientTest, public testing::WithParamInterface<int> {};

TEST_P(SoupHttpClientRedirectTest, FollowsTheRedirectAndReportsTheFinalAddress) {
  // The first hop uses the status under test and a relative Location, the second always a 302 with
  // an absolute one, so both forms are resolved in every run.
  server.serve("/moved", {.status = GetParam(), .headers = {{"Location", "/hop"}}});
  server.serve("/hop", {.status = 302, .headers = {{"Location", server.url("/target").absoluteString()}}});
  server.serve("/target", {.body = "arrived"});
  const auto result = fetch(client, requestFor(server.url("/moved"), {{"User-Agent", "Velmora"}}));
  ASSERT_TRUE(result.response) << (result.error ? result.error->message : "");
  EXPECT_EQ(result.response->status, 200);
  EXPECT_EQ(bodyText(result), "arrived");
  EXPECT_EQ(result.response->finalURL, server.url("/target"));
  EXPECT_EQ(server.requestCount("/target"), 1);
  // The caller's headers go along on every hop.
  for (const auto& request : server.requests()) EXPECT_EQ(request.header("User-Agent"), "Velmora") << request.path;
}

INSTANTIATE_TEST_SUITE_P(Redirects, SoupHttpClientRedirectTest, testing::Values(301, 302, 303, 307, 308));

TEST_F(SoupHttpClientTest, GivesUpOnEndlessRedirects) {
  // The address redirects to itself, so only a cap on the number of hops can end the request. The
  // result is a transport error, since no final status was ever reached.
  server.serve("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});
  const auto result = fetch(client, requestFor(server.url("/loop")));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, Kind::transport);
  EXPECT_EQ(result.error->message, "Too many HTTP redirects occurred.");
}

// --- Transport errors -----------------------------------------------------

TEST_F(SoupHttpClientTest, ReportsARefusedConnectionInEnglish) {
  // Even a German desktop gets our sentence, not GIO's translated message.
  ScopedVariable language("LANGUAGE", "de_DE:de");
  ScopedVariable lang("LANG", "de_DE.UTF-8");
  ScopedVariable messages("LC_MESSAGES", "de_DE.UTF-8");
  // Adopts the locale from the environment, so it has to come after the three variables are set.
  std::setlocale(LC_ALL, "");
  const int port = closedPort();
  ASSERT_NE(port, 0);
  const auto url = Url::parse("http://127.0.0.1:" + std::to_string(port) + "/nothing");
  ASSERT_TRUE(url);
  const auto result = fetch(client, requestFor(*url));
  // ScopedVariable restores only the environment, so the process locale is put back here by hand
  // for the tests that follow.
  std::setlocale(LC_ALL, "C");
  EXPECT_FALSE(result.response);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, Kind::transport);
  // No HTTP answer was received, so there is no status to report and the field stays 0.
  EXPECT_EQ(result.error->status, 0);
  EXPECT_EQ(result.error->message, "Could not connect to the server.");
}

TEST_F(SoupHttpClientTest, TimesOutWhenTheServerNeverAnswers) {
  server.serve("/silent", {.neverAnswer = true});
  auto request = requestFor(server.url("/silent"));
  request.timeout = 200ms;
  const auto result = fetch(client, request);
  EXPECT_FALSE(result.response);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, Kind::timedOut);
  EXPECT_EQ(result.error->message, "The request timed out.");
  // Shows that the request did reach the server and that the client did not quietly send it again
  // after the time-out.
  EXPECT_EQ(server.requestCount("/silent"), 1);
}

TEST_F(SoupHttpClientTest, AnswersInTimeAreNotTimedOut) {
  server.serve("/late", {.body = "worth the wait", .delay = 100ms});
  auto request = requestFor(server.url("/late"));
  request.timeout = 20s;
  const auto result = fetch(client, request);
  ASSERT_TRUE(result.response) << (result.error ? result.error->message : "");
  EXPECT_EQ(bodyText(result), "worth the wait");
}

TEST_F(SoupHttpClientTest, TheTimeOutCountsOnlyTimeWithNothingArriving) {
  // Slow but steady: the whole body takes longer than the limit, yet no wait
  // between two of its pieces comes near it.
  const std::string body = randomBytes(6 * 1000);
  // Six parts with five gaps of 150 ms take about 750 ms, more than the 600 ms allowed, while each
  // gap uses only a quarter of it. A limit on the whole transfer would fail here.
  server.serve("/steady", {.body = body, .parts = 6, .partInterval = 150ms});
  auto steady = requestFor(server.url("/steady"));
  steady.timeout = 600ms;
  const auto arrived = fetch(client, steady);
  ASSERT_TRUE(arrived.response) << (arrived.error ? arrived.error->message : "");
  EXPECT_TRUE(bodyText(arrived) == body);

  // A server that stops sending halfway still times out.
  server.serve("/stalled", {.body = body, .parts = 2, .partInterval = 20s});
  auto stalled = requestFor(server.url("/stalled"));
  stalled.timeout = 300ms;
  const auto result = fetch(client, stalled);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, Kind::timedOut);
  EXPECT_EQ(result.error->message, "The request timed out.");
}

// --- Addresses the client cannot fetch ------------------------------------

class SoupHttpClientAddressTest : public SoupHttpClientTest, public testing::WithParamInterface<const char*> {};

TEST_P(SoupHttpClientAddressTest, RefusesTheAddressOnALaterTurn) {
  const auto url = Url::parse(GetParam());
  // The address has to parse, so that the refusal comes from the client and not from the Url
  // class.
  ASSERT_TRUE(url);
  // True only until get() returns. The completion copies it, which reveals a call made from within
  // get(), before the caller even holds the task.
  bool insideGet = true;
  bool calledInsideGet = false;
  std::optional<HttpClient::Result> result;
  auto task = client.get(requestFor(*url), [&](HttpClient::Result answer) {
    calledInsideGet = insideGet;
    result = std::move(answer);
  });
  insideGet = false;
  ASSERT_TRUE(runMainLoopUntil([&] { return result.has_value(); }, generousWait));
  EXPECT_FALSE(calledInsideGet);
  EXPECT_FALSE(result->response);
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->kind, Kind::transport);
  EXPECT_EQ(result->error->message, "The address is not valid.");
}

// The first three lack a host and the others use a scheme other than HTTP. All of them end in the
// same sentence.
INSTANTIATE_TEST_SUITE_P(Addresses, SoupHttpClientAddressTest,
                         testing::Values("http:///no-host", "http://", "http:relative", "ftp://127.0.0.1/file",
                                         "file:///tmp/file", "mailto:someone@example.com"),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             name += g_ascii_isalnum(*c) ? *c : '_';
                           return name;
                         });

TEST_F(SoupHttpClientTest, CancellingARefusedAddressSilencesIt) {
  bool called = false;
  auto task = client.get(requestFor(*Url::parse("ftp://127.0.0.1/file")), [&](HttpClient::Result) { called = true; });
  // The refusal is delivered on a later turn of the main loop, so it is still pending here and the
  // cancel has to stop it like a real request.
  task.cancel();
  server.serve("/after", {.body = "ok"});
  ASSERT_TRUE(fetch(client, requestFor(server.url("/after"))).response);
  EXPECT_FALSE(called);
}

// --- Main-loop discipline and cancellation --------------------------------

TEST_F(SoupHttpClientTest, NeverCompletesInsideGet) {
  server.serve("/quick", {.body = "ok"});
  bool insideGet = true;
  bool calledInsideGet = false;
  bool called = false;
  auto task = client.get(requestFor(server.url("/quick")), [&](HttpClient::Result) {
    calledInsideGet = insideGet;
    called = true;
  });
  insideGet = false;
  // The local server may answer very quickly, but the completion still has to wait for the main
  // loop, which starts turning only here.
  ASSERT_TRUE(runMainLoopUntil([&] { return called; }, generousWait));
  EXPECT_FALSE(calledInsideGet);
}

enum class CancelBy { cancel, destroyingTheTask, assigningAnotherTask };

const char* nameOf(CancelBy way) {
  switch (way) {
    case CancelBy::cancel: return "Cancel";
    case CancelBy::destroyingTheTask: return "DestroyingTheTask";
    case CancelBy::assigningAnotherTask: return "AssigningAnotherTask";
  }
  // Reached only for a value outside the enumeration. Leaving out a default label lets the
  // compiler warn when a new way is added without a name.
  return "Unknown";
}

void PrintTo(CancelBy way, std::ostream* out) { *out << nameOf(way); }

class SoupHttpClientCancelTest : public SoupHttpClientTest, public testing::WithParamInterface<CancelBy> {};

TEST_P(SoupHttpClientCancelTest, ACancelledRequestNeverCompletes) {
  server.serve("/slow", {.body = "slow", .delay = 150ms});
  bool called = false;
  // Held through a pointer so that one of the ways can destroy the handle in the middle of the
  // test.
  auto task = std::make_unique<HttpClient::Task>(
      client.get(requestFor(server.url("/slow")), [&](HttpClient::Result) { called = true; }));
  // Waits until the server has seen the request, so the cancel meets one in flight and not one
  // still to be sent.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount("/slow") == 1; }, generousWait));
  switch (GetParam()) {
    case CancelBy::cancel: task->cancel(); break;
    case CancelBy::destroyingTheTask: task.reset(); break;
    // Replacing the handle drops the request it stood for, just as destroying it would.
    case CancelBy::assigningAnotherTask: *task = HttpClient::Task(); break;
  }
  // A later request to the same slow path answers after the cancelled one would have.
  const auto later = fetch(client, requestFor(server.url("/slow")));
  ASSERT_TRUE(later.response);
  drainMainLoop();
  EXPECT_FALSE(called);
}

INSTANTIATE_TEST_SUITE_P(Ways, SoupHttpClientCancelTest,
                         testing::Values(CancelBy::cancel, CancelBy::destroyingTheTask,
                                         CancelBy::assigningAnotherTask),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_F(SoupHttpClientTest, CancellingRightAfterGetNeverCompletes) {
  server.serve("/fast", {.body = "fast"});
  bool called = false;
  // Cancels before the main loop has turned even once, so the request may not have left the client
  // yet.
  client.get(requestFor(server.url("/fast")), [&](HttpClient::Result) { called = true; }).cancel();
  ASSERT_TRUE(fetch(client, requestFor(server.url("/fast"))).response);
  drainMainLoop();
  EXPECT_FALSE(called);
}

TEST_F(SoupHttpClientTest, ADetachedRequestStillCompletes) {
  server.serve("/detached", {.body = "still here", .delay = 50ms});
  std::optional<HttpClient::Result> result;
  // The handle is a temporary that dies at the end of this statement. Without detach() its
  // destructor would cancel the request.
  client.get(requestFor(server.url("/detached")), [&](HttpClient::Result answer) { result = std::move(answer); })
      .detach();
  ASSERT_TRUE(runMainLoopUntil([&] { return result.has_value(); }, generousWait));
  EXPECT_EQ(bodyText(*result), "still here");
}

TEST_F(SoupHttpClientTest, CancellingInsideTheCompletionIsHarmless) {
  server.serve("/self", {.body = "ok"});
  // Declared ahead of the call so the completion can refer to it. Completions never run inside
  // get(), so it has been assigned by the time the completion uses it.
  HttpClient::Task task;
  int calls = 0;
  task = client.get(requestFor(server.url("/self")), [&](HttpClient::Result) {
    ++calls;
    task.cancel();
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return calls > 0; }, generousWait));
  // Further turns would reveal a second completion, which is why calls is a count and not a flag.
  drainMainLoop();
  EXPECT_EQ(calls, 1);
}

TEST(SoupHttpClientLifetimeTest, DestroyingTheClientWithRequestsInFlightCallsNoCompletion) {
  TestHttpServer server;
  server.serve("/slow", {.body = "slow", .delay = 150ms});
  server.serve("/silent", {.neverAnswer = true});
  auto client = std::make_unique<SoupHttpClient>();
  bool called = false;
  // One handle outlives the client, one is detached: neither may call back.
  auto kept = client->get(requestFor(server.url("/slow")), [&](HttpClient::Result) { called = true; });
  client->get(requestFor(server.url("/silent")), [&](HttpClient::Result) { called = true; }).detach();
  // Both requests must be with the server before the client goes, or the test would only cover
  // requests that were never sent.
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return server.requestCount("/slow") == 1 && server.requestCount("/silent") == 1; }, generousWait));
  client.reset();

  // A second client is needed to turn the main loop, and its request to the same slow path ends
  // after the first would have.
  SoupHttpClient other;
  const auto later = fetch(other, requestFor(server.url("/slow")));
  ASSERT_TRUE(later.response);
  drainMainLoop();
  EXPECT_FALSE(called);
  // The handle has outlived its client, and using it must still do nothing harmful.
  kept.cancel();
}

TEST(SoupHttpClientLifetimeTest, ACompletionMayDestroyTheClient) {
  TestHttpServer server;
  server.serve("/first", {.body = "first"});
  server.serve("/second", {.body = "second", .delay = 100ms});
  auto client = std::make_unique<SoupHttpClient>();
  bool firstCalled = false;
  bool secondCalled = false;
  auto first = client->get(requestFor(server.url("/first")), [&](HttpClient::Result) {
    firstCalled = true;
    // Destroys the client from a callback that the client itself is running, so the client may not
    // touch its own members once the completion returns.
    client.reset();
  });
  // Still waiting for its 100 ms answer when the first completion destroys the client, so it has
  // to be dropped in silence.
  auto second = client->get(requestFor(server.url("/second")), [&](HttpClient::Result) { secondCalled = true; });
  ASSERT_TRUE(runMainLoopUntil([&] { return firstCalled; }, generousWait));
  EXPECT_FALSE(client);

  SoupHttpClient other;
  ASSERT_TRUE(fetch(other, requestFor(server.url("/second"))).response);
  drainMainLoop();
  EXPECT_FALSE(secondCalled);
}

// --- Files and byte ranges -------------------------------------------------

struct RangeCase {
  const char* name;
  // Absent means that no Range header is sent at all.
  std::optional<std::string> range;
  int status;
  std::string body;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class SoupHttpClientRangeTest : public SoupHttpClientTest, public testing::WithParamInterface<RangeCase> {
protected:
  TemporaryDirectory folder;
};

TEST_P(SoupHttpClientRangeTest, FetchesFilesWholeOrByRange) {
  const auto& c = GetParam();
  // The file is 14 bytes long: the digits at 0 to 9, a NUL at 10 and abc at 11 to 13. The length
  // is given explicitly because of the NUL.
  writeFile(folder / "clip.bin", std::string("0123456789\0abc", 14));
  server.serveDirectory("/media/", folder.path());
  HttpClient::Headers headers;
  if (c.range) headers.emplace_back("Range", *c.range);
  const auto result = fetch(client, requestFor(server.url("/media/clip.bin"), headers));
  // A failed status carries no response, so the case's body is not compared.
  if (c.status >= 300) {
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, Kind::httpStatus);
    EXPECT_EQ(result.error->status, c.status);
    return;
  }
  ASSERT_TRUE(result.response) << (result.error ? result.error->message : "");
  EXPECT_EQ(result.response->status, c.status);
  EXPECT_EQ(bodyText(result), c.body);
}

// Both ends of a range count, so 2-5 gives four bytes. A start of 12 leaves only "bc" however
// large the end is, while 14 is the first position past the last byte and yields 416. A unit other
// than bytes is ignored and the whole file is sent.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SoupHttpClientRangeTest,
    testing::Values(RangeCase{"Whole", std::nullopt, 200, std::string("0123456789\0abc", 14)},
                    RangeCase{"Closed", "bytes=2-5", 206, "2345"},
                    RangeCase{"OpenEnded", "bytes=9-", 206, std::string("9\0abc", 5)},
                    RangeCase{"Suffix", "bytes=-3", 206, "abc"},
                    RangeCase{"PastTheEndIsClipped", "bytes=12-99", 206, "bc"},
                    RangeCase{"StartPastTheEnd", "bytes=14-", 416, ""},
                    RangeCase{"NotBytesIsIgnored", "pages=1-2", 200, std::string("0123456789\0abc", 14)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoupHttpClientTest, FilesOutsideTheFolderAreNotServed) {
  TemporaryDirectory folder;
  writeFile(folder / "inside.txt", "inside");
  server.serveDirectory("/media/", folder.path());
  EXPECT_EQ(bodyText(fetch(client, requestFor(server.url("/media/inside.txt")))), "inside");
  // %2E%2E is an escaped "..", which would climb out of the folder once decoded. The folder's own
  // address is refused as well, so no listing is given.
  for (const char* path : {"/media/missing.txt", "/media/%2E%2E/%2E%2E/etc/passwd", "/media/"}) {
    const auto result = fetch(client, requestFor(server.url(path)));
    ASSERT_TRUE(result.error) << path;
    EXPECT_EQ(result.error->status, 404) << path;
  }
}

// --- Cookies --------------------------------------------------------------

TEST(SoupHttpClientCookieTest, KeepsCookiesOnlyWhenAsked) {
  TestHttpServer server;
  server.serve("/set", {.body = "ok", .headers = {{"Set-Cookie", "session=abc123; Path=/"}}});
  server.serve("/check", {.body = "ok"});
  for (const bool keepCookies : {true, false}) {
    SCOPED_TRACE(keepCookies ? "keeping cookies" : "not keeping cookies");
    // A new client in each pass starts without cookies, so the second pass cannot profit from what
    // the first one stored.
    SoupHttpClient client(SoupHttpClient::Options{.keepCookies = keepCookies});
    const auto before = server.requests().size();
    ASSERT_TRUE(fetch(client, requestFor(server.url("/set"))).response);
    ASSERT_TRUE(fetch(client, requestFor(server.url("/check"))).response);
    const auto requests = server.requests();
    // The server's record goes on growing across both passes, so the count is taken relative to
    // its size before: 0 to 2, then 2 to 4.
    ASSERT_EQ(requests.size(), before + 2);
    const auto cookie = requests.back().header("Cookie");
    if (keepCookies)
      EXPECT_EQ(cookie, "session=abc123");
    else
      EXPECT_EQ(cookie, std::nullopt);
  }
}

// --- Proxies --------------------------------------------------------------

TEST(SoupHttpClientProxyTest, IgnoresTheProxyTheEnvironmentNames) {
  // An unreachable proxy in the variables GIO's default resolver reads.
  const char* proxy = "http://127.0.0.1:1";
  // The no_proxy pair is unset because an exemption for the local address would let requests
  // bypass the proxy and hide its effect.
  ScopedVariable variables[] = {{"http_proxy", proxy},  {"HTTP_PROXY", proxy}, {"https_proxy", proxy},
                                {"HTTPS_PROXY", proxy}, {"all_proxy", proxy},  {"ALL_PROXY", proxy},
                                {"no_proxy", nullptr},  {"NO_PROXY", nullptr}};
  TestHttpServer server;
  server.serve("/direct", {.body = "direct"});

  // A session left to its defaults must fail here, or this test proves nothing.
  bool defaultSessionFailed = false;
  {
    const auto session = GObjectPtr<SoupSession>::adopt(soup_session_new());
    const auto message =
        GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", server.url("/direct").absoluteString().c_str()));
    bool done = false;
    // The C callback cannot capture anything, so pointers to the two flags travel through its data
    // argument. They point to locals, which stay alive because this block waits for the callback.
    struct Outcome {
      bool* done;
      bool* failed;
    } outcome{&done, &defaultSessionFailed};
    soup_session_send_and_read_async(
        session.get(), message.get(), G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* outcome = static_cast<Outcome*>(data);
          GErrorOwner error;
          // Finishing the call is what fills in the error, so the flags are set after it. The
          // owners release the body and the error when the callback returns.
          const GBytesPtr body(soup_session_send_and_read_finish(SOUP_SESSION(source), result, error.out()));
          *outcome->failed = static_cast<bool>(error);
          *outcome->done = true;
        },
        &outcome);
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }, generousWait));
  }
  if (!defaultSessionFailed) GTEST_SKIP() << "No installed proxy resolver reads the environment.";
  // Proves that the default session failed on its way to the proxy and did not reach the server
  // directly.
  EXPECT_EQ(server.requestCount("/direct"), 0);

  SoupHttpClient client;
  const auto result = fetch(client, requestFor(server.url("/direct")));
  ASSERT_TRUE(result.response) << (result.error ? result.error->message : "");
  EXPECT_EQ(bodyText(result), "direct");
  EXPECT_EQ(server.requestCount("/direct"), 1);
}

TEST(SoupHttpClientSharedTest, IsOneClientForTheProcess) {
  // Two calls must give the same address, so whatever the client holds is shared by the whole
  // process.
  EXPECT_EQ(&HttpClient::shared(), &HttpClient::shared());
  EXPECT_NE(dynamic_cast<SoupHttpClient*>(&HttpClient::shared()), nullptr);
  TestHttpServer server;
  server.serve("/shared", {.body = "shared"});
  EXPECT_EQ(bodyText(fetch(HttpClient::shared(), requestFor(server.url("/shared")))), "shared");
}

}  // namespace
