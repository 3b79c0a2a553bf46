#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/HttpClient.h"

// Keeps every request until the test answers it. Like the real client, a
// request whose Task was cancelled or destroyed never calls back, and none
// calls back more than once.
class ScriptedHttpClient final : public HttpClient {
private:
  // What a request shares with its Task. The Task keeps it alive after the
  // test clears `pending`.
  struct Exchange final : Task::State {
    Completion completion;
    bool cancelled = false;
    bool answered = false;

    void cancel() override {
      cancelled = true;
      // Dropped at the end of this function: what it captured may own the
      // Task that is cancelling.
      Completion dropped = std::move(completion);
    }
  };

public:
  struct Pending {
    Request request;
    std::shared_ptr<Exchange> exchange;
    // Whether the request's Task was cancelled or destroyed.
    bool isCancelled() const { return exchange->cancelled; }
  };

  Task get(Request request, Completion completion) override {
    auto exchange = std::make_shared<Exchange>();
    exchange->completion = std::move(completion);
    pending.push_back({std::move(request), exchange});
    return Task(std::move(exchange));
  }

  // Answers request `index` with `body`, or with an HTTP error for a status
  // outside 2xx. A request with a body sink gets a 2xx body as one piece
  // (none when empty) and completes when the sink asks for more, inside that
  // call. Returns false, calling nothing, when the request was cancelled or
  // already answered.
  bool answer(std::size_t index, std::string body, int status = 200) {
    const std::shared_ptr<Exchange> exchange = pending[index].exchange;
    if (exchange->cancelled || exchange->answered) return false;
    exchange->answered = true;
    Result result;
    if (status / 100 != 2) {
      result.error = Error{Error::Kind::httpStatus, "The server responded with an error.", status};
      complete(exchange, std::move(result));
      return true;
    }
    const Request& request = pending[index].request;
    if (!request.bodySink || body.empty()) {
      result.response = Response{status, request.bodySink ? Bytes() : Bytes(body.begin(), body.end()), request.url};
      complete(exchange, std::move(result));
      return true;
    }
    result.response = Response{status, Bytes(), request.url};
    const BodySink sink = request.bodySink;
    sink(Bytes(body.begin(), body.end()), [exchange, result = std::move(result)] {
      if (!exchange->cancelled && exchange->completion) complete(exchange, result);
    });
    return true;
  }

  // Fails request `index` with `error`, as the real client reports a time-out,
  // a lost connection or a body over the limit. Returns false, calling
  // nothing, when the request was cancelled or already answered.
  bool fail(std::size_t index, Error error) {
    const std::shared_ptr<Exchange> exchange = pending[index].exchange;
    if (exchange->cancelled || exchange->answered) return false;
    exchange->answered = true;
    Result result;
    result.error = std::move(error);
    complete(exchange, std::move(result));
    return true;
  }

  std::vector<Pending> pending;

private:
  static void complete(const std::shared_ptr<Exchange>& exchange, Result result) {
    // Taken out first: the completion may cancel or destroy its own Task.
    Completion completion = std::move(exchange->completion);
    exchange->completion = nullptr;
    completion(std::move(result));
  }
};
