/*
 * Binds a threaded GLib socket service to a free loopback port and hands each connection to run(),
 * which reads up to the blank line ending the request head, writes the canned bytes and closes.
 * The handler works on its own heap copy of the answer, so it touches no member of the server
 * object.
 */
#include "support/RawHttpServer.h"

#include <gtest/gtest.h>

#include "platform/GLibPtr.h"

RawHttpServer::RawHttpServer(std::string answer)
    : answer_(std::move(answer)), service_(GObjectPtr<GSocketService>::adopt(g_threaded_socket_service_new(8))) {
  const auto loopback = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  // Port 0 lets the system pick a free one; the address actually bound comes back through `bound`
  // and supplies port_.
  const auto address = GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), 0));
  GErrorOwner error;
  GSocketAddress* bound = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, error.out())) {
    ADD_FAILURE() << error.get()->message;
    return;
  }
  const auto boundAddress = GObjectPtr<GSocketAddress>::adopt(bound);
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(boundAddress.get()));
  // A connection still being served when the server goes holds the service,
  // and with it this copy of the answer, until it is done.
  g_signal_connect_data(
      service_.get(), "run", G_CALLBACK(&RawHttpServer::run), new std::string(answer_),
      [](gpointer answer, GClosure*) { delete static_cast<std::string*>(answer); }, GConnectFlags(0));
  g_socket_service_start(service_.get());
}

// Stopping ends the accepting of new connections; it does not wait for those being served.
RawHttpServer::~RawHttpServer() { g_socket_service_stop(service_.get()); }

Url RawHttpServer::url(std::string_view path) const {
  return *Url::parse("http://127.0.0.1:" + std::to_string(port_) + std::string(path));
}

// Runs on one of the service's threads.
gboolean RawHttpServer::run(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer answerBytes) {
  const auto& answer = *static_cast<const std::string*>(answerBytes);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  std::string head;
  char byte = 0;
  // The size check comes before the compare because head.size() - 4 would wrap around for fewer
  // than four bytes. Reading also ends at 64 KiB, at end of stream or on an error, and the answer
  // is still written then.
  while (head.size() < 64 * 1024 && (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)) {
    if (g_input_stream_read(in, &byte, 1, nullptr, nullptr) != 1) break;
    head.push_back(byte);
  }
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return TRUE;
}
