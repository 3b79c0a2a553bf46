/*
 * Exercises a persistent list of playlist links against real settings files in temporary
 * directories. Most tests open a UserDefaults, build a LocalM3UStore on it, change the list, and
 * compare the entries in memory with what another store reads back. The store works on the
 * settings object it was given, so that object has to outlive it. Later tests put two stores on
 * one file, within one process or across two, and check that a change is applied to the list on
 * disk and not just to the copy read earlier. The manual scheduler is never advanced here, so the
 * results checked are those present as soon as a call returns.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/AlongsideChild.h"
#include "support/ManualScheduler.h"
#include "playback/LocalM3UStore.h"
#include "support/TemporaryDirectory.h"

namespace {

// The parse result is dereferenced unchecked, so callers must pass text that parses, which
// includes the bare "mailto:" used below.
Url url(std::string_view text) { return *Url::parse(text); }

UserDefaults::Bytes bytes(std::string_view text) { return UserDefaults::Bytes(text.begin(), text.end()); }

class LocalM3UStoreTest : public ::testing::Test {
protected:
  // Each call builds a separate object on the same path, which is how a test imitates a restart or
  // reads the file afresh.
  std::unique_ptr<UserDefaults> openDefaults() { return std::make_unique<UserDefaults>(directory / "defaults.json"); }
  // The settings object is passed by reference and stays with the caller, who must keep it alive
  // while the store is in use.
  std::unique_ptr<LocalM3UStore> openStore(UserDefaults& defaults) {
    return std::make_unique<LocalM3UStore>(defaults, scheduler);
  }
  // Keeps the list's own order, which is newest first for saved and added links, so comparisons
  // check position as well as content.
  std::vector<std::string> names(const LocalM3UStore& store) {
    std::vector<std::string> result;
    for (const auto& entry : store.entries.get()) result.push_back(entry.name);
    return result;
  }

  // GoogleTest creates a new fixture for each test, so no settings carry over from one test to the
  // next.
  TemporaryDirectory directory;
  ManualScheduler scheduler;
};

}  // namespace

TEST_F(LocalM3UStoreTest, EveryChangeIsStoredAndReadBackInOrderAfterARestart) {
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  EXPECT_TRUE(store->entries->empty());

  store->save(url("http://h.example.com/live/one.m3u8"), "One");
  store->save(url("http://h.example.com/live/two.m3u8"), "Two");
  // This entry fills the logo, group and country fields, so the round trip covers them as well as
  // the name and address.
  store->add(PlaylistEntry{Uuid::random(), "Three", url("http://h.example.com/3"), url("http://l.example.com/3.png"),
                           "News", "TR"});
  EXPECT_EQ(names(*store), (std::vector<std::string>{"Three", "Two", "One"}));
  // A copy, because the store it comes from is destroyed next. Comparing whole entries also
  // requires the ids to survive the restart.
  const auto before = store->entries.get();

  // The store goes first because the following assignment destroys the settings object it refers
  // to.
  store.reset();
  defaults = openDefaults();
  store = openStore(*defaults);
  EXPECT_EQ(store->entries.get(), before);
}

TEST_F(LocalM3UStoreTest, SaveNamesTheLinkFromTheNameFileNameHostOrStream) {
  // A given name is trimmed, and one that is only whitespace counts as missing. Then the file name
  // without its extension is used, so channel.m3u8 gives "channel"; without a file name the host
  // is used, and without a host "Stream". A name taken from the address is percent-decoded but not
  // trimmed: %20%20.m3u8 gives two spaces.
  struct Case {
    const char* address;
    std::optional<std::string> name;
    const char* expected;
  } cases[] = {
      {"http://h.example.com/live/channel.m3u8", "  My Channel \n", "My Channel"},
      {"http://h.example.com/live/channel.m3u8", "   ", "channel"},
      {"http://h.example.com/live/channel.m3u8", std::nullopt, "channel"},
      {"http://h.example.com", std::nullopt, "h.example.com"},
      {"http://h.example.com/", std::nullopt, "h.example.com"},
      {"mailto:", std::nullopt, "Stream"},
      {"http://h.example.com/%20%20.m3u8", std::nullopt, "  "},
  };
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The first three cases share an address. Each save puts its link at the front, so the check
    // below sees the current case's entry.
    store->save(url(c.address), c.name);
    EXPECT_EQ(store->entries->front().name, c.expected);
    EXPECT_TRUE(store->contains(url(c.address)));
  }
}

TEST_F(LocalM3UStoreTest, SavingAKnownAddressMovesItToTheTopAsANewRecord) {
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  const Url address = url("http://h.example.com/a.m3u8");
  store->add(PlaylistEntry{Uuid::random(), "Old", address, url("http://l.example.com/a.png"), "News", "TR"});
  // Saving a second link pushes "Old" to the back, so the later save has to move the address, not
  // merely leave it on top.
  store->save(url("http://h.example.com/b.m3u8"), "B");
  const Uuid oldID = store->entries->back().id;

  store->save(address, "New");
  // Two entries, not three: the old record for this address was replaced.
  ASSERT_EQ(store->entries->size(), 2u);
  const auto& top = store->entries->front();
  EXPECT_EQ(top.name, "New");
  EXPECT_NE(top.id, oldID);
  // The logo, group and country of the old record are not carried over to the new one.
  EXPECT_FALSE(top.logoURL);
  EXPECT_FALSE(top.groupTitle);
  EXPECT_FALSE(top.countryCode);
}

// Addresses are compared without normalisation: a trailing slash, a capital letter in the host or
// an added query each makes a different link.
TEST_F(LocalM3UStoreTest, ContainsComparesTheExactAddressText) {
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  store->save(url("http://h.example.com/live"), std::nullopt);
  EXPECT_TRUE(store->contains(url("http://h.example.com/live")));
  EXPECT_FALSE(store->contains(url("http://h.example.com/live/")));
  EXPECT_FALSE(store->contains(url("http://H.example.com/live")));
  EXPECT_FALSE(store->contains(url("http://h.example.com/live?x=1")));
}

TEST_F(LocalM3UStoreTest, UpdateRemoveAndReplaceKeepTheirPromises) {
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  const Url twice = url("http://h.example.com/twice");
  PlaylistEntry first{Uuid::random(), "First", twice, std::nullopt, std::nullopt, std::nullopt};
  PlaylistEntry second{Uuid::random(), "Second", twice, std::nullopt, std::nullopt, std::nullopt};
  PlaylistEntry other{Uuid::random(), "Other", url("http://h.example.com/other"), std::nullopt, std::nullopt,
                      std::nullopt};
  // Unlike add, replaceAll keeps the given order and lets two entries share an address.
  store->replaceAll({first, other, second});
  EXPECT_EQ(names(*store), (std::vector<std::string>{"First", "Other", "Second"}));

  PlaylistEntry edited = other;
  edited.name = "Edited";
  // The entry is matched by its id, which the copy kept, and is changed in place without moving to
  // the top.
  store->update(edited);
  EXPECT_EQ(names(*store), (std::vector<std::string>{"First", "Edited", "Second"}));

  // An unknown id changes nothing and writes nothing; remove(id:) always
  // writes, even when nothing matched.
  const auto storedBefore = defaults->data(LocalM3UStore::defaultsKey);
  // With the key gone, any write would show up as the key's return.
  defaults->remove(LocalM3UStore::defaultsKey);
  store->update(PlaylistEntry{Uuid::random(), "Nobody", twice, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_FALSE(defaults->contains(LocalM3UStore::defaultsKey));
  store->remove(Uuid::random());
  // The bytes match those from before the key was removed, so the store wrote its whole list again
  // although the file no longer held one.
  EXPECT_EQ(defaults->data(LocalM3UStore::defaultsKey), storedBefore);

  // Adding the duplicated address removes only the first of the two.
  store->add(PlaylistEntry{Uuid::random(), "Third", twice, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(names(*store), (std::vector<std::string>{"Third", "Edited", "Second"}));

  store->remove(edited.id);
  EXPECT_EQ(names(*store), (std::vector<std::string>{"Third", "Second"}));
  store->removeAll();
  EXPECT_TRUE(store->entries->empty());
  auto reopened = openStore(*defaults);
  EXPECT_TRUE(reopened->entries->empty());
}

TEST_F(LocalM3UStoreTest, AnUnreadableStoredValueStartsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
  struct Case {
    const char* label;
    // A plain function pointer is enough because the lambdas capture nothing. The three values
    // fail in different ways: wrong type, unparsable bytes, and valid JSON in which one bad
    // element makes the whole list unreadable, including the good entry "A".
    void (*store)(UserDefaults&);
  } cases[] = {
      {"text instead of data", [](UserDefaults& d) { d.setString(LocalM3UStore::defaultsKey, "[]"); }},
      {"not JSON", [](UserDefaults& d) { d.setData(LocalM3UStore::defaultsKey, bytes("not json")); }},
      {"an element without a name",
       [](UserDefaults& d) {
         d.setData(LocalM3UStore::defaultsKey,
                   bytes(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"A","url":"http://h/a"},)"
                         R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","url":"http://h/b"}])"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A directory per case keeps a value set aside by one case from being found by the next.
    TemporaryDirectory caseDirectory;
    UserDefaults defaults(caseDirectory / "defaults.json");
    c.store(defaults);
    const std::string original = readFile(caseDirectory / "defaults.json");
    // Reading the value both as data and as text lets the later comparison check that the copy
    // kept its type as well as its content.
    const auto originalData = defaults.data(LocalM3UStore::defaultsKey);
    const auto originalText = defaults.string(LocalM3UStore::defaultsKey);

    auto store = openStore(defaults);
    EXPECT_TRUE(store->entries->empty());
    EXPECT_EQ(readFile(caseDirectory / "defaults.json"), original) << "nothing is rewritten at start";

    // The first write moves the broken value to its own key before the new list takes the normal
    // one, so neither is lost.
    store->save(url("http://h.example.com/new"), "New");
    EXPECT_EQ(defaults.data(LocalM3UStore::unreadableKey), originalData);
    EXPECT_EQ(defaults.string(LocalM3UStore::unreadableKey), originalText);
    auto reopened = openStore(defaults);
    EXPECT_EQ(names(*reopened), std::vector<std::string>{"New"});
  }
}

TEST_F(LocalM3UStoreTest, AnEarlierCopyOfAnUnreadableValueIsNeverReplaced) {
  auto defaults = openDefaults();
  defaults->setData(LocalM3UStore::defaultsKey, bytes("first broken"));
  // Opening alone writes nothing, so removeAll supplies the write that sets the broken value
  // aside.
  openStore(*defaults)->removeAll();
  defaults->setData(LocalM3UStore::defaultsKey, bytes("second broken"));
  openStore(*defaults)->removeAll();
  EXPECT_EQ(defaults->data(LocalM3UStore::unreadableKey), bytes("first broken"));
  // The first copy's key is taken, so the second goes under the same key with "-2" appended.
  EXPECT_EQ(defaults->data(std::string(LocalM3UStore::unreadableKey) + "-2"), bytes("second broken"));
}

// Two instances of the app on one settings file: every link either saved is
// kept, in the order each saved its own.
TEST_F(LocalM3UStoreTest, TwoProcessesSavingAtOnceKeepEachOthersLinks) {
  constexpr int savesPerProcess = 200;
  const auto saveLinks = [](LocalM3UStore& store, const std::string& who) {
    // Names such as "child 7" and addresses ending in child/7 are unique, so no save displaces
    // another and all 400 links must remain.
    for (int index = 0; index < savesPerProcess; ++index) {
      store.save(url("http://h.example.com/" + who + "/" + std::to_string(index)), who + " " + std::to_string(index));
    }
  };
  // Both read the list before either saves, so neither learns the other's
  // links from its first reading.
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  const int status = runAlongsideChild(
      [&](const std::function<void()>& opened) {
        // The child builds its own scheduler, settings and store, and reports that it has opened
        // them before its first save.
        ManualScheduler childScheduler;
        UserDefaults childDefaults(directory / "defaults.json");
        LocalM3UStore childStore(childDefaults, childScheduler);
        opened();
        saveLinks(childStore, "child");
        return 0;
      },
      [&] { saveLinks(*store, "parent"); });
  // A status of -1 is ruled out first because the macros below expect a real wait status.
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  auto rereadDefaults = openDefaults();
  const auto reread = openStore(*rereadDefaults);
  std::map<std::string, std::vector<int>> kept;
  for (const auto& entry : reread->entries.get()) {
    // Splits "child 7" into "child" and 7. How the two processes interleave is left open; only the
    // order within each is checked.
    const auto space = entry.name.find(' ');
    kept[entry.name.substr(0, space)].push_back(std::stoi(entry.name.substr(space + 1)));
  }
  for (const std::string who : {"parent", "child"}) {
    std::vector<int> newestFirst(savesPerProcess);
    // The list is newest first, so position 0 must hold 199 and position 199 must hold 0.
    for (int index = 0; index < savesPerProcess; ++index) newestFirst[index] = savesPerProcess - 1 - index;
    EXPECT_EQ(kept[who].size(), static_cast<std::size_t>(savesPerProcess)) << who;
    EXPECT_EQ(kept[who], newestFirst) << who;
  }
}

// Another instance saved a link since this one read the list: each change is
// made on the list as stored now, so that link stays unless the change is one
// that leaves nothing of what came before (clear, import).
TEST_F(LocalM3UStoreTest, EachChangeIsMadeOnTheListAnotherInstanceStoredMeanwhile) {
  const PlaylistEntry imported{Uuid::random(), "Imported", url("http://h.example.com/imported"), std::nullopt,
                               std::nullopt, std::nullopt};
  // At the time of the change this store knows [Own] while the file holds [Theirs, Own]. An edit
  // finds its entry by id in the stored list and gives [Theirs, Edited]; writing the older list
  // back would have dropped "Theirs".
  struct Case {
    const char* label;
    std::function<void(LocalM3UStore&, const PlaylistEntry& own)> change;
    std::vector<std::string> expected;
  } cases[] = {
      {"add", [](LocalM3UStore& s, const PlaylistEntry&) { s.save(url("http://h.example.com/new"), "New"); },
       {"New", "Theirs", "Own"}},
      {"edit",
       [](LocalM3UStore& s, PlaylistEntry own) {
         own.name = "Edited";
         s.update(own);
       },
       {"Theirs", "Edited"}},
      {"delete", [](LocalM3UStore& s, const PlaylistEntry& own) { s.remove(own.id); }, {"Theirs"}},
      {"clear", [](LocalM3UStore& s, const PlaylistEntry&) { s.removeAll(); }, {}},
      {"import", [&](LocalM3UStore& s, const PlaylistEntry&) { s.replaceAll({imported}); }, {"Imported"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TemporaryDirectory caseDirectory;
    UserDefaults ownDefaults(caseDirectory / "defaults.json");
    LocalM3UStore own(ownDefaults, scheduler);
    own.save(url("http://h.example.com/own"), "Own");
    {
      UserDefaults theirDefaults(caseDirectory / "defaults.json");
      LocalM3UStore theirs(theirDefaults, scheduler);
      theirs.save(url("http://h.example.com/theirs"), "Theirs");
    }
    // The other store's save is not noticed until this one makes a change. Without this stale
    // state the case would prove nothing.
    ASSERT_EQ(names(own), std::vector<std::string>{"Own"});

    c.change(own, own.entries->front());
    EXPECT_EQ(names(own), c.expected);
    UserDefaults rereadDefaults(caseDirectory / "defaults.json");
    EXPECT_EQ(names(LocalM3UStore(rereadDefaults, scheduler)), c.expected);
  }
}

// A change the settings file refused is not lost: it is made again, on the
// stored list, with the next change that reaches the file.
TEST_F(LocalM3UStoreTest, AChangeThatCouldNotBeWrittenReachesTheFileWithTheNext) {
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  store->save(url("http://h.example.com/kept"), "Kept");
  {
    UserDefaults theirDefaults(directory / "defaults.json");
    LocalM3UStore theirs(theirDefaults, scheduler);
    theirs.save(url("http://h.example.com/theirs"), "Theirs");
  }
  // Holds [Theirs, Kept], the list the failed changes must later be applied to.
  const std::string withTheirs = readFile(directory / "defaults.json");
  // A file that does not parse is never overwritten.
  writeFile(directory / "defaults.json", "{ not json");
  store->remove(store->entries->front().id);
  store->save(url("http://h.example.com/unwritten"), "Unwritten");
  // The refused changes still show in memory, while "Theirs" is not known here yet.
  EXPECT_EQ(names(*store), std::vector<std::string>{"Unwritten"});
  EXPECT_EQ(readFile(directory / "defaults.json"), "{ not json");

  writeFile(directory / "defaults.json", withTheirs);
  // Starting from the restored [Theirs, Kept], the waiting changes run in order: removing "Kept"
  // leaves [Theirs], then "Unwritten" and "Next" each go on top. Writing the list from memory
  // would lose "Theirs", and applying only the last change would bring "Kept" back.
  store->save(url("http://h.example.com/next"), "Next");
  const std::vector<std::string> expected{"Next", "Unwritten", "Theirs"};
  EXPECT_EQ(names(*store), expected);
  auto rereadDefaults = openDefaults();
  EXPECT_EQ(names(*openStore(*rereadDefaults)), expected);
}
