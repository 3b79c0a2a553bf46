#pragma once

#include <unordered_set>

#include "platform/GObjectPtr.h"
#include "platform/HttpClient.h"
#include "platform/Scheduler.h"

// libsoup stays out of this header so code that only holds a client needs
// none of its include paths.
typedef struct _SoupSession SoupSession;

// HttpClient over a libsoup session of its own. The session never uses a
// proxy (not even one the system or the environment names) and sends no
// User-Agent but one the caller puts in a request's headers. Use it on the
// thread that created it; completions run on that thread's main context.
class SoupHttpClient final : public HttpClient {
public:
  struct Options {
    // Remembers, in memory, the cookies servers set and sends them back on
    // later requests of this client.
    bool keepCookies = false;
    // Runs each request's time-out and reports a refused address on a later
    // turn; it must outlive the client. Libsoup's own answers still arrive
    // through the thread's main context.
    Scheduler& scheduler = Scheduler::main();
    // Connections open at once, to one host and in all (libsoup's own
    // defaults); a request beyond them waits in libsoup's queue, its
    // time-out already running.
    int connectionsPerHost = 2;
    int connections = 10;
  };

  SoupHttpClient();
  explicit SoupHttpClient(Options options);
  // Cancels every request still running; none of them calls its completion.
  ~SoupHttpClient() override;
  SoupHttpClient(const SoupHttpClient&) = delete;
  SoupHttpClient& operator=(const SoupHttpClient&) = delete;

  [[nodiscard]] Task get(Request request, Completion completion) override;

private:
  struct Transfer;

  Scheduler& scheduler_;
  GObjectPtr<SoupSession> session_;
  // Requests not yet ended; each removes itself when it ends.
  std::unordered_set<Transfer*> transfers_;
};
