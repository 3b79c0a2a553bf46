// hls-serve DIR DELAY_MS: serves every file of DIR from 127.0.0.1 at
// /NAME, each answer held back DELAY_MS milliseconds, prints the base address
// ("http://127.0.0.1:PORT/") on one line and runs until standard input
// closes or SIGTERM/SIGINT arrives. For hls-compare.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <glib-unix.h>
#include <glib.h>

#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"

// Each regular file directly inside the folder is loaded into the server before the address goes
// out, so whoever reads that line can request any of them at once. After that the GLib main loop
// runs until a signal or the end of standard input quits it.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hls-serve DIR DELAY_MS\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Text without a leading number counts as 0, so "250" holds answers back a quarter of a second
  // and "abc" not at all.
  const auto delay = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  TestHttpServer server;
  std::error_code error;
  // A folder that cannot be opened sets error and gives an empty range, so the check after the
  // loop reports it.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const bool playlist = entry.path().extension() == ".m3u8";
    server.serve("/" + name, TestHttpServer::Reply{.status = 200,
                                                   .body = readFile(entry.path()),
                                                   .contentType = playlist ? "application/vnd.apple.mpegurl"
                                                                           : "video/mp2t",
                                                   .delay = delay});
  }
  if (error) {
    std::fprintf(stderr, "hls-serve: cannot read %s\n", folder.c_str());
    return 1;
  }
  std::printf("%s\n", server.url("/").absoluteString().c_str());
  // Standard output into a pipe is buffered in full; without the flush a waiting script would not
  // see the address while the loop runs.
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto quit = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(
      input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
        char buffer[256];
        gsize count = 0;
        // Input is read only to drain it: unread bytes would wake this watch again and again.
        const GIOStatus status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &count, nullptr);
        if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      loop);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  return 0;
}
