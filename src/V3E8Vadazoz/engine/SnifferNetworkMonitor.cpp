/*
 * Turns reported addresses into the tab's stream list and tells views what moved. observe() puts a
 * report through the sniffing, address and HLS checks, reduces the address to a key, then
 * refreshes the entry that the key or the name finds, or inserts a new one. Both outcomes go to
 * publish(), which emits at once or, while a batch is open, collects them in pending_ until
 * publishPending() sends one summary. The list is changed before its change is emitted, so
 * listeners read the new state.
 */
#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"

#include <utility>

#include "V3E8Vadazoz/engine/HLSDetector.h"
#include "platform/Text.h"

namespace {

// C0 and C1 controls and DELETE: a page's name must never carry them into a
// label or a file name.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void lowercaseAscii(std::string& text, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
}

}  // namespace

SnifferNetworkMonitor::SnifferNetworkMonitor(Scheduler& scheduler, Clock clock)
    : ObservableObject(scheduler), isSniffing(*this, true), clock_(std::move(clock)) {}

void SnifferNetworkMonitor::observe(const Url& url, const Report& report) {
  if (!isSniffing.get()) return;
  // Only web addresses may reach the player, the saved links and the
  // downloader: a page must not queue a local file or a filter behind them.
  if (!url.isWebURL() || url.absoluteString().size() > longestAddress) return;
  const HLSDetector::Result result = HLSDetector::inspect(url, report.contentType, report.playlistText);
  if (!result.isHLS) return;

  std::string key = normalizedKey(url);
  std::optional<std::string> name = cleanedName(report.displayName);
  const auto now = clock_();
  // The name takes part only when the report asks for it and cleanedName() kept one; otherwise the
  // key alone decides.
  if (const auto match = streams_.firstMatch(key, report.consolidateByName ? name : std::nullopt)) {
    // Left absent for an unknown type, so a vaguer repeat report does not replace a type learnt
    // earlier.
    std::optional<DetectedStream::StreamType> type;
    if (result.streamType != DetectedStream::StreamType::unknown) type = result.streamType;
    const std::size_t previous = streams_.refresh(match, now, type, std::move(name));
    publish({.kind = StreamsChange::Kind::movedToTop, .previousPosition = previous}, streams_.stream(match).id);
    return;
  }
  const Uuid id = Uuid::random();
  streams_.insertFirst(DetectedStream{.id = id,
                                      .url = url,
                                      .type = result.streamType,
                                      .detectedAt = now,
                                      .displayName = std::move(name)},
                       std::move(key));
  publish({.kind = StreamsChange::Kind::inserted}, id);
}

void SnifferNetworkMonitor::observe(const Url& url) { observe(url, Report{}); }

void SnifferNetworkMonitor::removeAllStreams() {
  if (streams_.empty()) return;
  // Changes held back by an open batch describe entries about to go, so they are published while
  // the list still holds them. Outside a batch nothing is pending.
  publishPending();
  const std::size_t removed = streams_.size();
  streams_.clear();
  markChanged();
  streamsChanged_.emit({.kind = StreamsChange::Kind::cleared, .removedCount = removed});
}

SnifferNetworkMonitor::ChangeBatch::ChangeBatch(SnifferNetworkMonitor& monitor) : monitor_(monitor) {
  ++monitor_.openBatches_;
}

SnifferNetworkMonitor::ChangeBatch::~ChangeBatch() {
  // Batches may nest: only the one that brings the count back to 0 publishes.
  if (--monitor_.openBatches_ == 0) monitor_.publishPending();
}

void SnifferNetworkMonitor::publish(const StreamsChange& change, const Uuid& entry) {
  if (openBatches_ == 0) {
    markChanged();
    streamsChanged_.emit(change);
    return;
  }
  ++pending_.changes;
  pending_.last = change;
  // A set, so an entry reported twice counts once: A, B, then A again make three changes but a
  // topCount of 2.
  pending_.touched.insert(entry);
}

void SnifferNetworkMonitor::publishPending() {
  if (pending_.changes == 0) return;
  // Emptied before emitting, so a listener that reports more streams adds to a fresh record and
  // nothing is published twice.
  Pending done = std::move(pending_);
  pending_ = Pending{};
  StreamsChange change = done.last;
  if (done.changes > 1) change = {.kind = StreamsChange::Kind::severalToTop, .topCount = done.touched.size()};
  markChanged();
  streamsChanged_.emit(change);
}

// Offsets are measured in the original text and used on the copy; they stay valid because the copy
// only loses its tail and lowercasing keeps its length. After the scheme, User@HOST:80/Path
// becomes User@host:80/Path.
std::string SnifferNetworkMonitor::normalizedKey(const Url& url) {
  const std::string& text = url.absoluteString();
  std::string key = text;
  if (const auto fragment = url.encodedFragment()) {
    // The fragment points into the address's own text, so one before its offset is the '#', which
    // goes too.
    key.resize(static_cast<std::size_t>(fragment->data() - text.data()) - 1);
  }
  const std::size_t schemeLength = url.scheme().size();
  lowercaseAscii(key, 0, schemeLength);
  // The authority is what lies between "//" and the path; its host follows
  // the user information, and a port's digits have no case.
  const std::size_t authorityBegin = url.hasScheme() ? schemeLength + 1 : 0;
  if (std::string_view(key).substr(authorityBegin).starts_with("//")) {
    const auto authorityEnd = static_cast<std::size_t>(url.encodedPath().data() - text.data());
    // The last '@' before the path ends the user information, whose case is kept. Searching past
    // the path's start could take an '@' there for it.
    const std::size_t atSign = std::string_view(key).substr(0, authorityEnd).rfind('@');
    const std::size_t hostBegin =
        atSign == std::string_view::npos || atSign < authorityBegin ? authorityBegin + 2 : atSign + 1;
    lowercaseAscii(key, hostBegin, authorityEnd);
  }
  return key;
}

std::optional<std::string> SnifferNetworkMonitor::cleanedName(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  std::string cleaned;
  cleaned.reserve(name->size());
  bool spaceNeeded = false;
  for (std::size_t offset = 0; offset < name->size();) {
    // A malformed byte reads as U+FFFD, so the name is valid UTF-8.
    const char32_t c = Text::decodeCodePoint(*name, offset);
    if (Text::isWhitespaceOrNewline(c) || isControl(c)) {
      // Only noted here and written before the next visible character, so runs at either end leave
      // nothing: "  My \t Film " becomes "My Film".
      spaceNeeded = !cleaned.empty();
      continue;
    }
    if (spaceNeeded) cleaned += ' ';
    spaceNeeded = false;
    Text::appendCodePoint(cleaned, c);
  }
  if (cleaned.empty() || Text::equalsIgnoringAsciiCase(cleaned, "video")) return std::nullopt;
  // A prefix shorter than the whole means too many characters; the name is then dropped, not cut.
  if (Text::prefixCharacters(cleaned, longestName).size() < cleaned.size()) return std::nullopt;
  return cleaned;
}
