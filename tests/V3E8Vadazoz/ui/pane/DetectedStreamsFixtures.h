#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

#include "V3E8Vadazoz/ui/SnifferDetectedStreamRow.h"
#include "support/TestHttpServer.h"

// The rows under `widget` that show a stream on screen, in the widget
// tree's order (a list view lays out only what it shows).
inline void collectDetectedStreamRows(Gtk::Widget& widget, std::vector<SnifferDetectedStreamRow*>& rows) {
  if (auto* row = dynamic_cast<SnifferDetectedStreamRow*>(&widget)) {
    if (row->stream() && row->get_mapped()) rows.push_back(row);
    return;
  }
  for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
    collectDetectedStreamRows(*child, rows);
}

// Serves an on-demand stream of three short segments at `folder`/index.m3u8,
// each answer held back `delay` so every state of its download lasts a few
// turns; returns the stream's bytes, the segments' in order.
inline std::string serveThreeSegmentStream(TestHttpServer& server, const std::string& folder,
                                           std::chrono::milliseconds delay) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  std::string bytes;
  for (int i = 0; i < 3; ++i) {
    const std::string segment = "segment " + std::to_string(i) + " of the stream;";
    bytes += segment;
    playlist += "#EXTINF:1,\nseg" + std::to_string(i) + ".ts\n";
    server.serve(folder + "/seg" + std::to_string(i) + ".ts", {200, segment, "video/mp2t", delay});
  }
  playlist += "#EXT-X-ENDLIST\n";
  server.serve(folder + "/index.m3u8", {200, playlist, "application/vnd.apple.mpegurl", delay});
  return bytes;
}
