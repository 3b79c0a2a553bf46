#pragma once

#include <vector>

#include "platform/HttpClient.h"

// Keeps every request until the test answers it.
class ScriptedHttpClient final : public HttpClient {
public:
  struct Pending {
    Request request;
    Completion completion;
  };
  Task get(Request request, Completion completion) override {
    pending.push_back({std::move(request), std::move(completion)});
    return Task();
  }
  void answer(std::size_t index, std::string body, int status = 200) {
    Result result;
    if (status / 100 == 2) {
      result.response = Response{status, Bytes(body.begin(), body.end()), pending[index].request.url};
    } else {
      result.error = Error{Error::Kind::httpStatus, "The server responded with an error.", status};
    }
    pending[index].completion(std::move(result));
  }
  std::vector<Pending> pending;
};
