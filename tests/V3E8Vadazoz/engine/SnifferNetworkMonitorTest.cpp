/*
 * Checks how the monitor turns reports into a list of streams: which reports count, which ones
 * merge, how names are cleaned and which change is published. MonitorFixture feeds the reports and
 * collects the changes, and most tests compare the list, the changes or both, since a view follows
 * the list through its changes. The last test runs thousands of random reports against
 * ScannedList, a plain model of the matching rules.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"
#include "platform/ScopedConnection.h"
#include "support/ManualScheduler.h"

namespace {

using Change = SnifferNetworkMonitor::StreamsChange;
using Kind = Change::Kind;
using Report = SnifferNetworkMonitor::Report;
using TimePoint = std::chrono::system_clock::time_point;

Url url(const std::string& text) { return *Url::parse(text); }

// A monitor on a manual scheduler and a clock that moves one second per
// report, with every change it publishes.
struct MonitorFixture {
  ManualScheduler scheduler;
  // Declared before the monitor, whose clock function reads and advances it.
  TimePoint now{std::chrono::hours(24)};
  // Every reading is later than the one before, so a refreshed `detectedAt` can be checked with a
  // strict "greater than".
  SnifferNetworkMonitor monitor{scheduler, [this] { return now += std::chrono::seconds(1); }};
  std::vector<Change> changes;
  // Declared after the monitor and `changes`, so it is destroyed first and its handler cannot
  // touch a dead list.
  ScopedConnection connection = monitor.signalStreamsChanged().connect([this](const Change& c) {
    changes.push_back(c);
  });

  void observe(const std::string& address, std::optional<std::string> name = {}, bool consolidate = false) {
    monitor.observe(url(address), Report{.displayName = name, .consolidateByName = consolidate});
  }

  // Each entry as "address|name", newest first.
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (const DetectedStream& s : monitor.streams()) {
      // A missing name and an empty one look the same here: nothing after the bar.
      out.push_back(s.url.absoluteString() + "|" + s.displayName.value_or(""));
    }
    return out;
  }
};

TEST(SnifferNetworkMonitorTest, KeysDropTheFragmentAndLowerOnlySchemeAndHost) {
  // Case is kept in user info, path, query and percent escapes, since a server may tell them
  // apart. The fragment starts at the first "#", so "?q#x#y" leaves "?q", and a missing root slash
  // is not added.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"HTTPS://CDN.Example.COM/Live/A.m3u8?X=Y#Frag", "https://cdn.example.com/Live/A.m3u8?X=Y"},
      {"https://User:PW@Host.Example:8080/a.m3u8", "https://User:PW@host.example:8080/a.m3u8"},
      {"https://[FE80::A]/a.m3u8", "https://[fe80::a]/a.m3u8"},
      {"https://example.com/a.m3u8#", "https://example.com/a.m3u8"},
      {"https://example.com/a.m3u8?q#x#y", "https://example.com/a.m3u8?q"},
      {"https://example.com/A%2Fb.M3U8?Q=%7E", "https://example.com/A%2Fb.M3U8?Q=%7E"},
      {"Http://EXAMPLE.com", "http://example.com"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(SnifferNetworkMonitor::normalizedKey(url(address)), key);
}

TEST(SnifferNetworkMonitorTest, NamesAreCollapsedTrimmedAndLimited) {
  const std::string acute = "e\xCC\x81";  // one character, two code points
  std::string longest, tooLong, longestAccented, tooLongAccented;
  // 120 accented letters make 240 code points and 360 bytes, yet that name passes and one letter
  // more does not: the limit counts characters as a reader sees them.
  for (int i = 0; i < 120; ++i) {
    longest += 'x';
    longestAccented += acute;
  }
  tooLong = longest + "x";
  tooLongAccented = longestAccented + acute;
  // Control characters and Unicode blanks act as spaces, and an invalid byte becomes U+FFFD.
  // "video" is dropped only when it is the whole name, in any letter case. Some literals are split
  // after a hex escape because the next letter, such as the B of "Break", would be read as another
  // hex digit.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
      {std::nullopt, std::nullopt},
      {"Live", "Live"},
      {"  Live \t\n\r News  ", "Live News"},
      {"Line\xE2\x80\xA8" "Break\xC2\xA0Here", "Line Break Here"},
      {"", std::nullopt},
      {" \n\t ", std::nullopt},
      {"video", std::nullopt},
      {" ViDeO\n", std::nullopt},
      {"videos", "videos"},
      {"Video clip", "Video clip"},
      {longest, longest},
      {tooLong, std::nullopt},
      {longestAccented, longestAccented},
      {tooLongAccented, std::nullopt},
      {"Live\x01News\x7F", "Live News"},
      {std::string("a\0b", 3), "a b"},
      {"a\xC2\x80" "b\xC2\x9F", "a b"},
      {"\x1B[31mRed", "[31mRed"},
      {"bad\xFF" "byte", "bad\xEF\xBF\xBD" "byte"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(SnifferNetworkMonitor::cleanedName(name), expected) << name.value_or("(none)");
  }
}

TEST(SnifferNetworkMonitorTest, MergesReportsAsTheirKeysAndNamesSay) {
  struct Step {
    std::string address;
    std::optional<std::string> name = std::nullopt;
    bool consolidate = false;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> listed;
  };
  // The prefix has 14 characters and ".m3u8" 5, so the filling of 8192 - 19 brings the address to
  // exactly 8192.
  const std::string longestAddress = "https://e.com/" + std::string(8 * 1024 - 19, 'a') + ".m3u8";
  // `substr(14)` cuts the prefix, and the new prefix is one "a" longer, which gives 8193
  // characters, one too many.
  const std::string tooLongAddress = "https://e.com/a" + longestAddress.substr(14);
  // Expected lists are newest first. A merged entry keeps the address it was first seen with: the
  // report of "3.m3u8" named "Live" lifts "1.m3u8" to the top and is not listed itself. "video" is
  // cleaned to no name, so a consolidating report has nothing left to match by.
  const std::vector<Case> cases{
      {"fragment and letter case of scheme and host",
       {{"https://cdn.example.com/a.m3u8#one"}, {"HTTPS://CDN.EXAMPLE.COM/a.m3u8#two"}},
       {"https://cdn.example.com/a.m3u8#one|"}},
      {"query and path case",
       {{"https://e.com/a.m3u8?x=1"}, {"https://e.com/a.m3u8?x=2"}, {"https://e.com/A.m3u8?x=1"}},
       {"https://e.com/A.m3u8?x=1|", "https://e.com/a.m3u8?x=2|", "https://e.com/a.m3u8?x=1|"}},
      {"a repeat moves to the top",
       {{"https://e.com/1.m3u8"}, {"https://e.com/2.m3u8"}, {"https://e.com/1.m3u8"}},
       {"https://e.com/1.m3u8|", "https://e.com/2.m3u8|"}},
      {"consolidated by name keeps the first address",
       {{"https://e.com/1.m3u8", "Live"}, {"https://e.com/2.m3u8"}, {"https://e.com/3.m3u8", " Live ", true}},
       {"https://e.com/1.m3u8|Live", "https://e.com/2.m3u8|"}},
      {"the same name without consolidating",
       {{"https://e.com/1.m3u8", "Live"}, {"https://e.com/2.m3u8", "Live"}},
       {"https://e.com/2.m3u8|Live", "https://e.com/1.m3u8|Live"}},
      {"a dropped name never matches",
       {{"https://e.com/1.m3u8"}, {"https://e.com/2.m3u8", "video", true}},
       {"https://e.com/2.m3u8|", "https://e.com/1.m3u8|"}},
      {"no name keeps the name, a name replaces it",
       {{"https://e.com/1.m3u8", "First"}, {"https://e.com/1.m3u8"}, {"https://e.com/2.m3u8", "Other"},
        {"https://e.com/2.m3u8#x", "Second"}},
       {"https://e.com/2.m3u8|Second", "https://e.com/1.m3u8|First"}},
      {"reports that are not web playlists",
       {{"https://e.com/watch?v=1"}, {"ftp://e.com/a.m3u8"}, {"file:///tmp/a.m3u8"}, {"javascript:x='.m3u8'"},
        {tooLongAddress}},
       {}},
      {"the longest address", {{longestAddress}}, {longestAddress + "|"}},
  };
  for (const Case& c : cases) {
    MonitorFixture f;
    for (const Step& step : c.steps) f.observe(step.address, step.name, step.consolidate);
    EXPECT_EQ(f.listed(), c.listed) << c.what;
  }
}

TEST(SnifferNetworkMonitorTest, AKeyMatchBelowANameMatchLosesToIt) {
  MonitorFixture f;
  f.observe("https://e.com/a.m3u8");
  f.observe("https://e.com/b.m3u8", "Live");
  // Copies, not references, because the next report changes the list they are compared with.
  const DetectedStream a = f.monitor.streams()[1];
  const DetectedStream b = f.monitor.streams()[0];
  // The address is a's, the name b's; b stands first, so b takes the report.
  f.observe("https://e.com/a.m3u8", "Live", true);
  ASSERT_EQ(f.monitor.streams().size(), 2u);
  EXPECT_EQ(f.monitor.streams()[0].id, b.id);
  EXPECT_GT(f.monitor.streams()[0].detectedAt, b.detectedAt);
  EXPECT_EQ(f.monitor.streams()[1], a);
  // b was already first, so the move is reported from position 0.
  EXPECT_EQ(f.changes.back(), (Change{.kind = Kind::movedToTop, .previousPosition = 0}));

  // And the other way round: a key match above a name match wins.
  f.observe("https://e.com/c.m3u8");
  // c has no name yet, but it stands above b, so its address match is met before b's name match
  // and c takes the name.
  f.observe("https://e.com/c.m3u8", "Live", true);
  EXPECT_EQ(f.listed(), (std::vector<std::string>{"https://e.com/c.m3u8|Live", "https://e.com/b.m3u8|Live",
                                                   "https://e.com/a.m3u8|"}));
  // Two entries named alike: the upper one is met first.
  f.observe("https://e.com/d.m3u8", "Live", true);
  EXPECT_EQ(f.listed()[0], "https://e.com/c.m3u8|Live");
  EXPECT_EQ(f.monitor.streams().size(), 3u);
}

TEST(SnifferNetworkMonitorTest, ARepeatKeepsItsIdentityAndPublishesOnce) {
  MonitorFixture f;
  f.observe("https://e.com/1.m3u8");
  f.observe("https://e.com/2.m3u8");
  f.observe("https://e.com/3.m3u8");
  // A copy, since its old id, address and time are compared after the entry has moved.
  const DetectedStream oldest = f.monitor.streams()[2];
  const DetectedStream newest = f.monitor.streams()[0];
  f.changes.clear();

  f.observe("https://e.com/1.m3u8");
  ASSERT_EQ(f.monitor.streams().size(), 3u);
  // A reference into the live list, used up before the next report arrives.
  const DetectedStream& moved = f.monitor.streams()[0];
  EXPECT_EQ(moved.id, oldest.id);
  EXPECT_EQ(moved.url, oldest.url);
  EXPECT_GT(moved.detectedAt, oldest.detectedAt);
  EXPECT_EQ(f.monitor.streams()[1], newest);

  // Re-detecting the first entry leaves the order as it is, and a view can
  // tell from the one change.
  f.observe("https://e.com/1.m3u8");
  f.observe("https://e.com/new.m3u8");
  f.observe("https://e.com/watch");
  // The "/watch" report is not listed and publishes nothing, so four reports give three changes.
  EXPECT_EQ(f.changes, (std::vector<Change>{{.kind = Kind::movedToTop, .previousPosition = 2},
                                            {.kind = Kind::movedToTop, .previousPosition = 0},
                                            {.kind = Kind::inserted}}));
  f.monitor.removeAllStreams();
  // Clearing an empty list publishes nothing: three changes before plus one clear make the four
  // counted below.
  f.monitor.removeAllStreams();
  EXPECT_EQ(f.changes.back(), (Change{.kind = Kind::cleared, .removedCount = 4}));
  EXPECT_EQ(f.changes.size(), 4u);
  EXPECT_TRUE(f.monitor.streams().empty());
  f.observe("https://e.com/1.m3u8");
  // A clear forgets identities too, so the same address comes back as a new entry.
  EXPECT_NE(f.monitor.streams()[0].id, oldest.id);
}

// A batch lists what the same reports one by one would, and tells it in one
// change: which entries now stand first, each counted once.
TEST(SnifferNetworkMonitorTest, ABatchOfReportsListsAsEachWouldAndPublishesOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> reports;
    std::vector<Change> changes;
  };
  // Both lists start as 2, 1. In the last row a, 1 and b reach the top, the second a is not
  // counted again and "watch" is not listed, which gives `topCount` 3. A single affected entry is
  // still told as a plain insert or move.
  const std::vector<Case> cases{
      {"nothing listed", {"https://e.com/page.html"}, {}},
      {"one new", {"https://e.com/page.html", "https://e.com/new.m3u8"}, {{.kind = Kind::inserted}}},
      {"one moved", {"https://e.com/1.m3u8"}, {{.kind = Kind::movedToTop, .previousPosition = 1}}},
      {"several",
       {"https://e.com/a.m3u8", "https://e.com/1.m3u8", "https://e.com/b.m3u8", "https://e.com/a.m3u8",
        "https://e.com/watch"},
       {{.kind = Kind::severalToTop, .topCount = 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorFixture oneByOne;
    MonitorFixture batched;
    for (MonitorFixture* f : {&oneByOne, &batched}) {
      f->observe("https://e.com/1.m3u8");
      f->observe("https://e.com/2.m3u8");
      f->changes.clear();
    }
    for (const auto& address : c.reports) oneByOne.observe(address);
    {
      // The batch publishes when it goes out of scope, so the block has to close before the
      // changes are compared.
      SnifferNetworkMonitor::ChangeBatch batch(batched.monitor);
      for (const auto& address : c.reports) batched.observe(address);
      EXPECT_TRUE(batched.changes.empty());
    }
    EXPECT_EQ(batched.listed(), oneByOne.listed());
    EXPECT_EQ(batched.changes, c.changes);
  }

  // A clear within a batch comes after what the batch did before it.
  MonitorFixture f;
  {
    SnifferNetworkMonitor::ChangeBatch batch(f.monitor);
    f.observe("https://e.com/1.m3u8");
    f.observe("https://e.com/2.m3u8");
    // The clear first publishes the two pending inserts as one change, then itself. The insert
    // after it waits for the end of the batch.
    f.monitor.removeAllStreams();
    f.observe("https://e.com/3.m3u8");
  }
  EXPECT_EQ(f.changes, (std::vector<Change>{{.kind = Kind::severalToTop, .topCount = 2},
                                            {.kind = Kind::cleared, .removedCount = 2},
                                            {.kind = Kind::inserted}}));
}

TEST(SnifferNetworkMonitorTest, NewEntriesTakeTheirTypeAndRepeatsOnlyAKnownOne) {
  MonitorFixture f;
  // The address does not look like a playlist, so it is the text that gets it listed. Using the
  // same address each time makes every later call a repeat of one entry.
  const auto observeText = [&f](const char* text) {
    f.monitor.observe(url("https://e.com/pl"), Report{.playlistText = text});
  };
  observeText("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1");
  EXPECT_EQ(f.monitor.streams()[0].type, DetectedStream::StreamType::master);
  // The bare header does not tell master from variant, so the type known before stays. The
  // "#EXTINF" that follows does tell, and replaces it.
  observeText("#EXTM3U");
  EXPECT_EQ(f.monitor.streams()[0].type, DetectedStream::StreamType::master);
  observeText("#EXTM3U\n#EXTINF:4,");
  EXPECT_EQ(f.monitor.streams()[0].type, DetectedStream::StreamType::variant);
  const DetectedStream& s = f.monitor.streams()[0];
  // These stay empty even though the first text named a bandwidth.
  EXPECT_FALSE(s.resolution || s.bandwidth || s.codecs || s.frameRate);
}

TEST(SnifferNetworkMonitorTest, ReportsWhileNotSniffingAreDroppedForGood) {
  MonitorFixture f;
  f.monitor.isSniffing.set(false);
  f.observe("https://e.com/1.m3u8");
  // Switching back on brings nothing back: the report was not kept for later.
  f.monitor.isSniffing.set(true);
  EXPECT_TRUE(f.monitor.streams().empty());
  EXPECT_TRUE(f.changes.empty());
  f.observe("https://e.com/2.m3u8");
  f.monitor.isSniffing.set(false);
  // Switching off stops new reports but leaves the listed streams in place.
  EXPECT_EQ(f.monitor.streams().size(), 1u);
}

// The list scanned from the top for the first entry matching by key or name,
// as the rules read; the monitor's indexes must give the same lists.
struct ScannedList {
  struct Entry {
    // Only a placeholder at first; the test overwrites it with the id the monitor gave the new
    // entry.
    Uuid id;
    std::string url;
    std::string key;
    std::optional<std::string> name;
  };
  std::vector<Entry> entries;

  // Returns where the match stood, or nothing for a new entry.
  std::optional<std::size_t> observe(const Url& address, const std::optional<std::string>& name, bool consolidate) {
    const std::string key = SnifferNetworkMonitor::normalizedKey(address);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Entry& e = entries[i];
      // The first hit from the top wins, whichever way it matches. Without the check on `name`,
      // two entries without a name would compare equal and merge.
      if (SnifferNetworkMonitor::normalizedKey(*Url::parse(e.url)) == key ||
          (consolidate && name && e.name == name)) {
        // Copied before the erase, which leaves `e` invalid. The address is kept and only a
        // reported name replaces the old one.
        Entry moved = e;
        if (name) moved.name = name;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        entries.insert(entries.begin(), moved);
        return i;
      }
    }
    entries.insert(entries.begin(), Entry{Uuid(), address.absoluteString(), key, name});
    return std::nullopt;
  }
};

TEST(SnifferNetworkMonitorTest, IndexedMatchingListsWhatAScanFromTheTopWould) {
  MonitorFixture f;
  ScannedList scanned;
  // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
  std::mt19937 random(20270102);
  const std::vector<std::optional<std::string>> names{std::nullopt, "Alpha", "Beta", "Gamma", "video"};
  for (int round = 0; round < 4000; ++round) {
    // A small pool of addresses and names, so that matches of both kinds and
    // many moves happen; "#" and upper case give the same keys.
    const unsigned n = random() % 150;
    std::string address = "https://cdn.example.com/s" + std::to_string(n) + ".m3u8";
    if (random() % 4 == 0) address = "HTTPS://CDN.EXAMPLE.COM/s" + std::to_string(n) + ".m3u8#" + std::to_string(round);
    const auto& name = names[random() % names.size()];
    const bool consolidate = random() % 2 == 0;
    const Url reported = url(address);
    f.changes.clear();
    f.monitor.observe(reported, Report{.displayName = name, .consolidateByName = consolidate});
    // The model gets the name already cleaned, so "video" counts as no name for it as well.
    const auto previous = scanned.observe(reported, SnifferNetworkMonitor::cleanedName(name), consolidate);
    // Ids cannot be predicted, so a new entry takes the monitor's. From then on, the check below
    // proves that a repeat moved that same entry.
    if (!previous) scanned.entries[0].id = f.monitor.streams()[0].id;
    ASSERT_EQ(f.monitor.streams()[0].id, scanned.entries[0].id) << "round " << round;
    ASSERT_EQ(f.changes.size(), 1u);
    const Change expected = previous ? Change{.kind = Kind::movedToTop, .previousPosition = *previous}
                                     : Change{.kind = Kind::inserted};
    EXPECT_EQ(f.changes[0], expected) << "round " << round;
    // Comparing the whole list is slow, so it happens every 500 rounds and after the last; the
    // other rounds check only the top entry and the change.
    if (round % 500 == 0 || round == 3999) {
      ASSERT_EQ(f.monitor.streams().size(), scanned.entries.size());
      std::size_t i = 0;
      for (const DetectedStream& s : f.monitor.streams()) {
        const auto& e = scanned.entries[i];
        ASSERT_EQ(s.id, e.id) << "round " << round << " position " << i;
        ASSERT_EQ(s.url.absoluteString(), e.url) << "round " << round << " position " << i;
        ASSERT_EQ(s.displayName, e.name) << "round " << round << " position " << i;
        // Access by position has to agree with iteration.
        ASSERT_EQ(f.monitor.streams()[i], s);
        ++i;
      }
    }
  }
}

}  // namespace
