#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <sigc++/sigc++.h>

#include "V3E8Vadazoz/engine/DetectedStream.h"
#include "V3E8Vadazoz/engine/DetectedStreamList.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"
#include "platform/Uuid.h"

// One finder tab's detected HLS streams: every address the tab's page
// requests or reports comes through observe(), and those that are playlists
// are listed newest first, a repeated report moving its entry back to the
// top. The list has no cap; it lives as long as the tab.
//
// The list is published as changes with their positions, one per call that
// changes it (or one for a whole batch of calls, see ChangeBatch), so a view
// updates the rows that moved without reading or copying the rest; a view
// that keeps its scroll position while the first entry stays first can tell
// that from the change alone.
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
      // A batch changed several entries: the first `topCount` are new or
      // were moved up from further down, and the others stand behind them
      // in the order they had.
      severalToTop,
    };
    Kind kind = Kind::inserted;
    std::size_t previousPosition = 0;
    std::size_t removedCount = 0;
    std::size_t topCount = 0;
    bool operator==(const StreamsChange&) const = default;
  };

  explicit SnifferNetworkMonitor(Scheduler& scheduler = Scheduler::main(),
                                 Clock clock = [] { return std::chrono::system_clock::now(); });

  // While false, reports are dropped, not kept for later; the list stays.
  Published<bool> isSniffing;

  const DetectedStreamList& streams() const { return streams_; }
  // Fires once for every call that changes the list (or batch of them),
  // after the change.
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

  // While one is open, observe() publishes nothing; when it goes, the calls
  // it held back publish one change together: the one a single call would
  // have, when only one changed the list. A page that reports thousands of
  // addresses at once then costs its views one update, not thousands. A
  // clear within a batch publishes what came before it first.
  class ChangeBatch {
  public:
    explicit ChangeBatch(SnifferNetworkMonitor& monitor);
    ~ChangeBatch();
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

  private:
    SnifferNetworkMonitor& monitor_;
  };

  // An address's identity within the list: the address without its
  // fragment, with the scheme and the host in lower case.
  static std::string normalizedKey(const Url& url);
  // The name an entry may carry: white space and control characters
  // collapsed into single spaces, trimmed; nothing when that is empty,
  // longer than longestName characters, or "video" in any letter case.
  static std::optional<std::string> cleanedName(std::optional<std::string_view> name);

private:
  // What the open batch did so far.
  struct Pending {
    std::size_t changes = 0;
    StreamsChange last;
    // The entries it listed or moved up, which now stand first.
    std::unordered_set<Uuid> touched;
  };

  void publish(const StreamsChange& change, const Uuid& entry);
  void publishPending();

  Clock clock_;
  int openBatches_ = 0;
  Pending pending_;
  DetectedStreamList streams_;
  sigc::signal<void(const StreamsChange&)> streamsChanged_;
};
