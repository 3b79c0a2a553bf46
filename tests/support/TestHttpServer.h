#pragma once

#include <chrono>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glib.h>

#include "platform/GObjectPtr.h"
#include "platform/Url.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

// A real HTTP server on 127.0.0.1 at a free port, answering on the default
// main context of the thread that made it, so tests of HTTP clients can run
// against it while spinning that context.
class TestHttpServer {
public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Reply {
    int status = 200;
    std::string body{};
    std::string contentType = "application/octet-stream";
    // Holds the answer back this long.
    std::chrono::milliseconds delay{0};
    // Holds the answer back until the server goes away.
    bool neverAnswer = false;
    Headers headers{};
    // Sends the body in this many pieces (chunked), `partInterval` apart,
    // as a slow but steady server does.
    std::size_t parts = 1;
    std::chrono::milliseconds partInterval{0};
  };

  struct Request {
    std::string method;
    std::string path;
    std::optional<std::string> query;
    Headers headers{};
    // The first value of the header `name`, in any letter case.
    std::optional<std::string> header(std::string_view name) const;
  };

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // http://127.0.0.1:port followed by `path` ("/" is added when missing).
  Url url(std::string_view path) const;

  // Answers requests for exactly `path` with `reply`; paths no one serves get 404.
  void serve(std::string path, Reply reply);
  // Answers requests under `prefix` with the files below `folder`, honouring
  // a single "Range: bytes=" range with 206 (416 when it lies past the end).
  void serveDirectory(std::string prefix, std::filesystem::path folder);

  // Every request received so far, oldest first.
  std::vector<Request> requests() const { return requests_; }
  int requestCount(std::string_view path) const;

private:
  struct HeldReply;

  static void handle(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                     gpointer self);
  void answer(SoupServerMessage* message, const std::string& path);
  void hold(SoupServerMessage* message, const std::shared_ptr<const Reply>& reply);
  void release(HeldReply* held);
  void sendNextPart(HeldReply* held);
  bool answerFromDirectory(SoupServerMessage* message, const std::string& path);

  GObjectPtr<SoupServer> server_;
  int port_ = 0;
  std::map<std::string, std::shared_ptr<const Reply>> replies_;
  std::map<std::string, std::filesystem::path> directories_;
  std::vector<Request> requests_;
  std::list<std::unique_ptr<HeldReply>> held_;
};
