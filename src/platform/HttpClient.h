#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Url.h"

// HTTP(S) GET on the main loop through one shared session that never uses a
// proxy. Only a 2xx answer counts as success; every failure carries an
// English sentence for the user.
class HttpClient {
public:
  using Bytes = std::vector<std::uint8_t>;
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Asks the client for the next piece of a streamed body. Call it once per
  // piece, on the main loop, at once or later; a call for an earlier piece,
  // a second call, or one after the request ended or was cancelled does
  // nothing.
  using ReadMore = std::function<void()>;
  // Takes the body of a 2xx answer piece by piece as it arrives instead of
  // collecting it: runs on the main loop with each piece (at most 64 KB after
  // content decoding), in order. The client reads nothing more until
  // `readMore` is called, so only the piece in hand is held whatever the
  // body's size, and the idle time-out does not run meanwhile: a slow
  // consumer is not a silent server. The sink may cancel the request.
  using BodySink = std::function<void(Bytes piece, ReadMore readMore)>;

  struct Request {
    Url url;
    // The longest wait with nothing arriving (no answer yet, or no more of
    // the body), not a limit on the whole transfer; zero or less sets none.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    Headers headers{};
    // The most body bytes (after any content decoding) the caller takes; a
    // longer body fails as tooLarge as soon as it passes the mark. Zero sets
    // no limit.
    std::size_t maximumBodySize = 0;
    // When set, the body goes here instead of into Response::body, which
    // stays empty; the completion runs once the sink asked for more after the
    // last piece.
    BodySink bodySink{};
  };

  struct Error {
    enum class Kind { transport, timedOut, httpStatus, cancelled, tooLarge };
    Kind kind = Kind::transport;
    // The user's sentence, such as "The request timed out.".
    std::string message;
    // The status of an answer outside 2xx, else 0.
    int status = 0;
  };

  struct Response {
    int status = 0;
    Bytes body;
    // The address the answer finally came from, after redirects.
    std::optional<Url> finalURL;
  };

  // Exactly one of the two is set.
  struct Result {
    std::optional<Response> response;
    std::optional<Error> error;
  };
  using Completion = std::function<void(Result)>;

  // Cancels its request when cancelled or destroyed; a cancelled request
  // never calls its completion.
  class Task {
  public:
    struct State {
      virtual ~State() = default;
      virtual void cancel() = 0;
    };
    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept {
      if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { cancel(); }
    void cancel() {
      if (state_) std::exchange(state_, nullptr)->cancel();
    }
    // Lets the request run to its end even when the handle goes away.
    void detach() { state_.reset(); }

  private:
    std::shared_ptr<State> state_;
  };

  virtual ~HttpClient() = default;

  // Starts a GET; `completion` runs later on the main loop, never inside get().
  [[nodiscard]] virtual Task get(Request request, Completion completion) = 0;

  // The shared libsoup client of the process.
  static HttpClient& shared();

  // The pieces a body sink kept, as one body. For a worker thread: joining a
  // body of many megabytes is no work for the main loop.
  static Bytes joined(std::vector<Bytes> pieces);
};
