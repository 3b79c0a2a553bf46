#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sigc++/sigc++.h>

#include "V3E8Vadazoz/engine/DetectedStream.h"
#include "V3E8Vadazoz/engine/DetectedStreamList.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"

// One finder tab's detected HLS streams: every address the tab's page
// requests or reports comes through observe(), and those that are playlists
// are listed newest first, a repeated report moving its entry back to the
// top. The list has no cap; it lives as long as the tab.
//
// The list is published as changes with their positions, one per call that
// changes it, so a view updates the rows that moved without reading or
// copying the rest; a view that keeps its scroll position while the first
// entry stays first can tell that from the change alone.
//
// Main thread only.
class SnifferNetworkMonitor final : public ObservableObject {
public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Longer addresses are dropped: no playlist needs one, and they would only
  // cost memory.
  static constexpr std::size_t longestAddress = 8 * 1024;
  // Longer names (in characters as a reader counts them) are dropped.
  static constexpr std::size_t longestName = 120;

  struct Report {
    // The MIME type of the response, when the address came with one.
    std::optional<std::string_view> contentType = std::nullopt;
    std::optional<std::string_view> playlistText = std::nullopt;
    // A name the page suggests: a title or the text of what the user clicked.
    std::optional<std::string_view> displayName = std::nullopt;
    // Whether a listed entry of the same name stands for this stream even
    // under another address.
    bool consolidateByName = false;
  };

  // What one change did to `streams()`.
  struct StreamsChange {
    enum class Kind {
      // A new entry stands first.
      inserted,
      // The entry from `previousPosition` stands first, with new values; a
      // previous position of 0 means the same entry stays first.
      movedToTop,
      // `removedCount` entries went, and the list is empty.
      cleared,
    };
    Kind kind = Kind::inserted;
    std::size_t previousPosition = 0;
    std::size_t removedCount = 0;
    bool operator==(const StreamsChange&) const = default;
  };

  explicit SnifferNetworkMonitor(Scheduler& scheduler = Scheduler::main(),
                                 Clock clock = [] { return std::chrono::system_clock::now(); });

  // While false, reports are dropped, not kept for later; the list stays.
  Published<bool> isSniffing;

  const DetectedStreamList& streams() const { return streams_; }
  // Fires once for every call that changes the list, after the change.
  sigc::signal<void(const StreamsChange&)>& signalStreamsChanged() { return streamsChanged_; }

  // Lists `url` when it is an http or https playlist address: an entry with
  // the same address key (or, when the report consolidates by name, the same
  // name) is taken, the first of them in list order; it keeps its identity
  // and its first address, takes the new time, a known type and a given name,
  // and moves to the top. Otherwise a new entry goes on top.
  void observe(const Url& url, const Report& report);
  void observe(const Url& url);
  // The "Clear" of the list, and the closing of its tab.
  void removeAllStreams();

  // An address's identity within the list: the address without its
  // fragment, with the scheme and the host in lower case.
  static std::string normalizedKey(const Url& url);
  // The name an entry may carry: white space and control characters
  // collapsed into single spaces, trimmed; nothing when that is empty,
  // longer than longestName characters, or "video" in any letter case.
  static std::optional<std::string> cleanedName(std::optional<std::string_view> name);

private:
  void publish(const StreamsChange& change);

  Clock clock_;
  DetectedStreamList streams_;
  sigc::signal<void(const StreamsChange&)> streamsChanged_;
};
