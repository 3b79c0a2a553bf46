#pragma once

#include <string>
#include <string_view>

#include <gio/gio.h>

#include "platform/GObjectPtr.h"
#include "platform/Url.h"

// A server on 127.0.0.1 that answers every request with the same bytes,
// written as they are, and then closes the connection: for answers no
// well-behaved server would send, such as a body cut off in the middle. Each
// connection is served on a thread of its own, which reads the request's
// head before it answers, so the close is a clean end of the stream and
// never a reset.
class RawHttpServer {
public:
  explicit RawHttpServer(std::string answer);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  // http://127.0.0.1:port followed by `path`.
  Url url(std::string_view path = "/") const;

private:
  static gboolean run(GThreadedSocketService* service, GSocketConnection* connection, GObject* source,
                      gpointer answer);

  const std::string answer_;
  GObjectPtr<GSocketService> service_;
  guint16 port_ = 0;
};
