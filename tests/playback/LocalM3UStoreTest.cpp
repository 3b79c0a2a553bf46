/*
 * Exercises a playlist store that keeps its entries newest first and writes them to a UserDefaults
 * file. Each test opens defaults, then a store on top of them, and plays a restart by opening
 * another store over the same data. No test advances the scheduler, so the checks rely on changes
 * being stored without its help. Values that can't be read get tests of their own, since they must
 * survive the first write under another key.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/ManualScheduler.h"
#include "playback/LocalM3UStore.h"
#include "support/TemporaryDirectory.h"

namespace {

// Dereferences the parse result unchecked, so pass only addresses that are known to parse.
Url url(std::string_view text) { return *Url::parse(text); }

UserDefaults::Bytes bytes(std::string_view text) { return UserDefaults::Bytes(text.begin(), text.end()); }

class LocalM3UStoreTest : public ::testing::Test {
protected:
  // Each call builds a new object over the same file, so a second call sees only what has already
  // been stored there.
  std::unique_ptr<UserDefaults> openDefaults() { return std::make_unique<UserDefaults>(directory / "defaults.json"); }
  // The store writes into the caller's defaults object, which must therefore outlive it.
  std::unique_ptr<LocalM3UStore> openStore(UserDefaults& defaults) {
    return std::make_unique<LocalM3UStore>(defaults, scheduler);
  }
  std::vector<std::string> names(const LocalM3UStore& store) {
    std::vector<std::string> result;
    for (const auto& entry : store.entries.get()) result.push_back(entry.name);
    return result;
  }

  // The fixture's members outlive the locals of a test body, so the directory is still there when
  // stores and defaults are destroyed.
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
  store->add(PlaylistEntry{Uuid::random(), "Three", url("http://h.example.com/3"), url("http://l.example.com/3.png"),
                           "News", "TR"});
  EXPECT_EQ(names(*store), (std::vector<std::string>{"Three", "Two", "One"}));
  const auto before = store->entries.get();

  // The store goes first because it works on the old defaults. The next line builds the new
  // defaults before destroying the old ones, so the data must be readable by then without waiting
  // for a destructor.
  store.reset();
  defaults = openDefaults();
  store = openStore(*defaults);
  EXPECT_EQ(store->entries.get(), before);
}

TEST_F(LocalM3UStoreTest, SaveNamesTheLinkFromTheNameFileNameHostOrStream) {
  // The name is chosen in steps: the given name once trimmed, if anything is left; then the file
  // name without its extension; then the host; then "Stream". Only a given name is trimmed:
  // "%20%20.m3u8" decodes to two spaces, and these are kept.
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
  // One store serves all cases. The newest entry is at the front, so each check sees its own save
  // even where addresses repeat.
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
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
  store->save(url("http://h.example.com/b.m3u8"), "B");
  // "B" was saved later and sits on top, so the old record is at the back.
  const Uuid oldID = store->entries->back().id;

  store->save(address, "New");
  ASSERT_EQ(store->entries->size(), 2u);
  const auto& top = store->entries->front();
  EXPECT_EQ(top.name, "New");
  EXPECT_NE(top.id, oldID);
  // The old record had a logo, group and country. None is carried over, because save builds a
  // fresh entry instead of editing the one it replaces.
  EXPECT_FALSE(top.logoURL);
  EXPECT_FALSE(top.groupTitle);
  EXPECT_FALSE(top.countryCode);
}

TEST_F(LocalM3UStoreTest, ContainsComparesTheExactAddressText) {
  auto defaults = openDefaults();
  auto store = openStore(*defaults);
  store->save(url("http://h.example.com/live"), std::nullopt);
  // Addresses are not normalised: a trailing slash, a capital in the host or an added query each
  // makes a different address.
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
  // replaceAll keeps the list as given, including two entries with one address, which sets up the
  // duplicate case below.
  store->replaceAll({first, other, second});
  EXPECT_EQ(names(*store), (std::vector<std::string>{"First", "Other", "Second"}));

  PlaylistEntry edited = other;
  edited.name = "Edited";
  // update finds the entry by id and leaves it in its place, unlike save, which moves a known
  // address to the top.
  store->update(edited);
  EXPECT_EQ(names(*store), (std::vector<std::string>{"First", "Edited", "Second"}));

  // An unknown id changes nothing and writes nothing; remove(id:) always
  // writes, even when nothing matched.
  const auto storedBefore = defaults->data(LocalM3UStore::defaultsKey);
  // With the key gone, any write shows up as the key coming back.
  defaults->remove(LocalM3UStore::defaultsKey);
  store->update(PlaylistEntry{Uuid::random(), "Nobody", twice, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_FALSE(defaults->contains(LocalM3UStore::defaultsKey));
  store->remove(Uuid::random());
  // The list itself is unchanged, so writing it again must give the same bytes as before.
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
  // The lambdas capture nothing, which lets them convert to the plain function pointer.
  struct Case {
    const char* label;
    void (*store)(UserDefaults&);
  } cases[] = {
      {"text instead of data", [](UserDefaults& d) { d.setString(LocalM3UStore::defaultsKey, "[]"); }},
      {"not JSON", [](UserDefaults& d) { d.setData(LocalM3UStore::defaultsKey, bytes("not json")); }},
      {"an element without a name",
       [](UserDefaults& d) {
         // The first element is complete and only the second lacks a name, yet the whole list
         // counts as unreadable; the good entry is not salvaged.
         d.setData(LocalM3UStore::defaultsKey,
                   bytes(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"A","url":"http://h/a"},)"
                         R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","url":"http://h/b"}])"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory per case keeps a value set aside by one case from affecting the next.
    TemporaryDirectory caseDirectory;
    UserDefaults defaults(caseDirectory / "defaults.json");
    c.store(defaults);
    const std::string original = readFile(caseDirectory / "defaults.json");
    // The bad value is text in one case and data in the others. Reading it both ways shows later
    // that its kind is kept as well as its content.
    const auto originalData = defaults.data(LocalM3UStore::defaultsKey);
    const auto originalText = defaults.string(LocalM3UStore::defaultsKey);

    auto store = openStore(defaults);
    EXPECT_TRUE(store->entries->empty());
    EXPECT_EQ(readFile(caseDirectory / "defaults.json"), original) << "nothing is rewritten at start";

    // The first change triggers the copy, which has to happen before the new list overwrites the
    // main key.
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
  // The temporary store loads the broken value, and removeAll is the write that sets it aside.
  // Opening the store alone would copy nothing.
  openStore(*defaults)->removeAll();
  defaults->setData(LocalM3UStore::defaultsKey, bytes("second broken"));
  // The first copy already occupies the key, so this one goes under the same key with "-2" added.
  openStore(*defaults)->removeAll();
  EXPECT_EQ(defaults->data(LocalM3UStore::unreadableKey), bytes("first broken"));
  EXPECT_EQ(defaults->data(std::string(LocalM3UStore::unreadableKey) + "-2"), bytes("second broken"));
}
