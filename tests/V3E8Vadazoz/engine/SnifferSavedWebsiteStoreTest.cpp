#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

namespace {

std::string fixture(const char* name) {
  return readFile(std::string(VELMORA_SOURCE_DIR) + "/tests/V3E8Vadazoz/engine/fixtures/" + name);
}

std::string text(const std::optional<UserDefaults::Bytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(none)");
}

// A record line of an import file.
std::string record(const char* url, const char* title, double savedAt, bool isFavorite, long long visitCount,
                   const char* id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F") {
  return std::string("{\"id\":\"") + id + "\",\"title\":\"" + title + "\",\"urlString\":\"" + url +
         "\",\"savedAt\":" + std::to_string(savedAt) + ",\"isFavorite\":" + (isFavorite ? "true" : "false") +
         ",\"visitCount\":" + std::to_string(visitCount) + "}";
}

class SnifferSavedWebsiteStoreTest : public ::testing::Test {
protected:
  std::unique_ptr<SnifferSavedWebsiteStore> makeStore() {
    return std::make_unique<SnifferSavedWebsiteStore>(defaults, writes, scheduler, [this] { return now; });
  }

  // Imports `contents` from a file and waits for the merge.
  void import(SnifferSavedWebsiteStore& store, const std::string& contents) {
    writeFile(directory / "import.json", contents);
    bool done = false;
    store.importWebsites(directory / "import.json", [&] { done = true; });
    scheduler.runPending();
    ASSERT_TRUE(done);
  }

  std::vector<std::string> addresses(const SnifferSavedWebsiteStore& store) const {
    std::vector<std::string> list;
    for (const auto& website : store.websites.get()) list.push_back(website.urlString);
    return list;
  }

  TemporaryDirectory directory;
  UserDefaults defaults{directory / "defaults.json"};
  ManualScheduler scheduler;
  SerialQueue writes{scheduler};
  double now = 1000.5;
};

}  // namespace

TEST_F(SnifferSavedWebsiteStoreTest, VisitsMoveToTheTopCountAndFillInOnlyTitlesThatAreNoneOfTheirOwn) {
  auto store = makeStore();
  store->recordVisit("example.com", std::nullopt);
  store->recordVisit("https://other.example/page", std::string("  Other  "));
  store->recordVisit("ftp://example.com", std::string("Never"));
  ASSERT_EQ(addresses(*store), (std::vector<std::string>{"https://other.example/page", "https://example.com"}));
  EXPECT_EQ(store->websites.get()[0].title, "Other");
  EXPECT_EQ(store->websites.get()[1].title, "example.com");

  now = 2000;
  // Another form of the same website: the stored form stays, the host title
  // gives way to the page's.
  store->recordVisit("HTTPS://WWW.EXAMPLE.COM/#top", std::string("Example"));
  const SnifferSavedWebsite visited = store->websites.get()[0];
  EXPECT_EQ(visited.urlString, "https://example.com");
  EXPECT_EQ(visited.title, "Example");
  EXPECT_EQ(visited.visitCount, 2);
  EXPECT_EQ(visited.savedAt, 2000);
  EXPECT_FALSE(visited.isFavorite);

  // A title of its own survives later visits.
  store->recordVisit("https://example.com/", std::string("Something else"));
  EXPECT_EQ(store->websites.get()[0].title, "Example");
  EXPECT_EQ(store->websites.get()[0].id, visited.id);
  EXPECT_EQ(store->websites->size(), 2u);
}

TEST_F(SnifferSavedWebsiteStoreTest, SavesReplaceTitleAndAddressCountAndNeverClearAFavourite) {
  auto store = makeStore();
  store->save("https://www.example.com/", std::string("Mine"), true);
  store->recordVisit("https://other.example", std::nullopt);
  store->save("https://example.com", std::nullopt, false);
  SnifferSavedWebsite saved = store->websites.get()[0];
  EXPECT_EQ(saved.urlString, "https://example.com");
  EXPECT_EQ(saved.title, "Mine");
  EXPECT_TRUE(saved.isFavorite);
  EXPECT_EQ(saved.visitCount, 2);

  store->save("https://example.com", std::string(" New "), false);
  EXPECT_EQ(store->websites.get()[0].title, "New");
  EXPECT_EQ(store->websites.get()[0].visitCount, 3);
  EXPECT_TRUE(store->isFavorite("WWW.example.com"));
  EXPECT_FALSE(store->isFavorite("https://other.example"));
  EXPECT_FALSE(store->isFavorite("ftp://example.com"));

  // The star flips in place, or saves a new favourite.
  store->toggleFavorite("https://other.example", std::string("Other"));
  EXPECT_EQ(addresses(*store), (std::vector<std::string>{"https://example.com", "https://other.example"}));
  EXPECT_TRUE(store->websites.get()[1].isFavorite);
  EXPECT_EQ(store->websites.get()[1].visitCount, 1);
  store->toggleFavorite("https://third.example", std::string("Third"));
  EXPECT_EQ(store->websites.get()[0].title, "Third");
  EXPECT_TRUE(store->websites.get()[0].isFavorite);
  store->toggleFavorite(store->websites.get()[0].id);
  EXPECT_FALSE(store->websites.get()[0].isFavorite);

  store->remove(store->websites.get()[1].id);
  EXPECT_EQ(addresses(*store), (std::vector<std::string>{"https://third.example", "https://other.example"}));
  store->removeAll(SnifferSavedWebsiteStore::Removal::onlyHistory);
  EXPECT_EQ(addresses(*store), std::vector<std::string>{"https://other.example"});
  store->removeAll(SnifferSavedWebsiteStore::Removal::everything);
  EXPECT_TRUE(store->websites->empty());
}

TEST_F(SnifferSavedWebsiteStoreTest, VisitCountsStopAtTheLargestValue) {
  defaults.setData(SnifferSavedWebsiteStore::defaultsKey,
                   [] {
                     const std::string json = "[" + record("https://example.com", "", 1, false, INT64_MAX) + "]";
                     return UserDefaults::Bytes(json.begin(), json.end());
                   }());
  auto store = makeStore();
  store->recordVisit("https://example.com", std::nullopt);
  EXPECT_EQ(store->websites.get()[0].visitCount, INT64_MAX);
}

TEST_F(SnifferSavedWebsiteStoreTest, TheHistoryKeepsAHundredEntriesAndEveryFavourite) {
  auto store = makeStore();
  for (int index = 0; index < 5; ++index) store->save("https://fav" + std::to_string(index) + ".example", {}, true);
  for (int index = 0; index < 100; ++index) store->recordVisit("https://h" + std::to_string(index) + ".example", {});
  ASSERT_EQ(store->websites->size(), 105u);
  // Favourites turned into history wait for the next visit to be trimmed.
  store->toggleFavorite("https://fav4.example", std::nullopt);
  EXPECT_EQ(store->websites->size(), 105u);

  store->recordVisit("https://new.example", {});
  const auto list = addresses(*store);
  EXPECT_EQ(list.size(), 104u);
  EXPECT_EQ(list.front(), "https://new.example");
  // The last two entries of the history went: fav4 (the oldest now) and h0.
  EXPECT_EQ(std::count(list.begin(), list.end(), "https://h0.example"), 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), "https://h1.example"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "https://fav4.example"), 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), "https://fav0.example"), 1);
  EXPECT_EQ(list.back(), "https://fav0.example");
}

TEST_F(SnifferSavedWebsiteStoreTest, AnImportMergesInFileOrderWithNewEntriesOnTopInReverseOrder) {
  auto store = makeStore();
  store->recordVisit("https://kept.example", std::nullopt);        // title is its host
  store->save("https://titled.example", std::string("Mine"), false);
  now = 5000;

  import(*store, "[" + record("https://new-a.example", "A", 10, false, 0) + "," +
                     record("https://kept.example/", "Kept page", 99999, true, 7) + "," +
                     record("ftp://skipped.example", "Skipped", 10, true, 1) + "," +
                     record("https://titled.example", "Imported", 1, true, 0) + "," +
                     record("https://new-b.example", " ", 20, false, 3) + "," +
                     record("https://WWW.new-a.example", "A again", 30, true, 2) + "]");

  EXPECT_EQ(addresses(*store), (std::vector<std::string>{"https://new-b.example", "https://new-a.example",
                                                         "https://titled.example", "https://kept.example"}));
  const auto& list = store->websites.get();
  EXPECT_EQ(list[0].title, "new-b.example");
  EXPECT_EQ(list[0].visitCount, 3);
  EXPECT_EQ(list[0].savedAt, 20);
  EXPECT_EQ(list[1].title, "A");
  EXPECT_TRUE(list[1].isFavorite);
  EXPECT_EQ(list[1].visitCount, 2);
  EXPECT_EQ(list[1].savedAt, 30);
  EXPECT_EQ(list[2].title, "Mine");
  EXPECT_TRUE(list[2].isFavorite);
  EXPECT_EQ(list[2].visitCount, 1);
  EXPECT_EQ(list[2].savedAt, 1000.5);
  EXPECT_EQ(list[3].urlString, "https://kept.example");
  EXPECT_EQ(list[3].title, "kept.example");
  EXPECT_EQ(list[3].visitCount, 7);
  EXPECT_EQ(list[3].savedAt, 99999);
  for (const auto& website : list) EXPECT_NE(website.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

  // A list of addresses adds favourites titled by their hosts.
  import(*store, R"(["plain.example/x", "ftp://files.example/x", "https://new-b.example"])");
  EXPECT_EQ(store->websites.get()[0].urlString, "https://plain.example/x");
  EXPECT_EQ(store->websites.get()[0].title, "plain.example");
  EXPECT_EQ(store->websites.get()[0].savedAt, 5000);
  EXPECT_TRUE(store->websites.get()[0].isFavorite);
  EXPECT_TRUE(store->websites.get()[1].isFavorite);
  EXPECT_EQ(store->websites->size(), 5u);
}

TEST_F(SnifferSavedWebsiteStoreTest, AChangeWhileAnImportIsReadIsMergedWithIt) {
  auto store = makeStore();
  store->save("https://old.example", std::string("Old"), true);
  writeFile(directory / "import.json", "[" + record("https://new.example", "New", 1, false, 1) + "," +
                                           record("https://visited.example", "Imported", 1, true, 4) + "]");
  bool done = false;
  store->importWebsites(directory / "import.json", [&] { done = true; });
  // The file was read and merged on the worker; the visit comes before the
  // result reaches the main loop.
  store->recordVisit("https://visited.example", std::string("Visited"));
  scheduler.runPending();
  ASSERT_TRUE(done);
  EXPECT_EQ(addresses(*store),
            (std::vector<std::string>{"https://new.example", "https://visited.example", "https://old.example"}));
  EXPECT_EQ(store->websites.get()[1].title, "Visited");
  EXPECT_TRUE(store->websites.get()[1].isFavorite);
  EXPECT_EQ(store->websites.get()[1].visitCount, 4);
  EXPECT_FALSE(store->isFavorite("https://new.example"));
}

TEST_F(SnifferSavedWebsiteStoreTest, ImportsTheStoreCannotUseChangeNothingAndSayNothing) {
  auto store = makeStore();
  store->save("https://example.com", std::string("Mine"), true);
  store->finishPendingWrites();
  const auto storedBefore = defaults.data(SnifferSavedWebsiteStore::defaultsKey);
  const auto listBefore = store->websites.get().elements();

  const std::string good = record("https://good.example", "Good", 1, true, 1);
  const std::string unusable[] = {
      "[" + good + "," + R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"x","urlString":"https://b.example","savedAt":1,"isFavorite":true})" + "]",
      "[" + good + "," + R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":5,"urlString":"https://b.example","savedAt":1,"isFavorite":true,"visitCount":1})" + "]",
      "[" + good + "," + R"({"id":"not-a-uuid","title":"x","urlString":"https://b.example","savedAt":1,"isFavorite":true,"visitCount":1})" + "]",
      "[" + good + "," + R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"x","urlString":"https://b.example","savedAt":"1","isFavorite":1,"visitCount":1})" + "]",
      "[" + good + ",\"https://mixed.example\"]",
      "[\"https://mixed.example\"," + good + "]",
      "[\"https://a.example\", 5]",
      "{\"urlString\": \"https://good.example\"}",
      "[" + good + "] trailing",
      "[\"https://bad.example/\xFF\"]",
      std::string(100000, '[') + std::string(100000, ']'),
      "[" + good + "," + R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"x","urlString":"https://b.example","savedAt":1,"isFavorite":true,"visitCount":1,"extra":)" + std::string(100, '[') + std::string(100, ']') + "}]",
      "",
  };
  testing::internal::CaptureStdout();
  for (const auto& contents : unusable) {
    SCOPED_TRACE(contents.substr(0, 120));
    import(*store, contents);
    EXPECT_EQ(store->websites.get().elements(), listBefore);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  store->finishPendingWrites();
  EXPECT_EQ(defaults.data(SnifferSavedWebsiteStore::defaultsKey), storedBefore);

  // Other keys, of any shape, are ignored.
  import(*store, "[" + record("https://good.example", "Good", 1, true, 1).insert(1, "\"extra\":{\"a\":[1,{\"b\":null}]},") + "]");
  EXPECT_EQ(store->websites.get()[0].urlString, "https://good.example");
}

TEST_F(SnifferSavedWebsiteStoreTest, AFileThatCannotBeReadOrIsTooLargeIsReportedOnTheConsole) {
  auto store = makeStore();
  store->save("https://example.com", std::string("Mine"), true);
  const auto listBefore = store->websites.get().elements();

  testing::internal::CaptureStdout();
  bool done = false;
  store->importWebsites(directory / "missing.json", [&] { done = true; });
  scheduler.runPending();
  EXPECT_TRUE(done);
  const std::string missing = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(missing.starts_with("[SnifferSavedWebsiteStore] Failed to import websites: ")) << missing;
  EXPECT_TRUE(missing.ends_with("\n")) << missing;

  // Over 16 MB, even when it would be a good list.
  std::string large = "[" + record("https://good.example", "Good", 1, true, 1);
  while (large.size() <= SnifferSavedWebsiteStore::largestImport) large += ",\"https://good.example\"";
  testing::internal::CaptureStdout();
  import(*store, large + "]");
  const std::string tooLarge = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(tooLarge.starts_with("[SnifferSavedWebsiteStore] Failed to import websites: ")) << tooLarge;
  EXPECT_EQ(store->websites.get().elements(), listBefore);
}

TEST_F(SnifferSavedWebsiteStoreTest, TheWireFormatMatchesTheFixtureByteForByte) {
  const std::string stored = fixture("web-list-stored.json");
  // Readers take lower-case ids and unescaped slashes.
  std::string relaxed = stored;
  for (std::size_t at = relaxed.find("\\/"); at != std::string::npos; at = relaxed.find("\\/")) relaxed.erase(at, 1);
  relaxed.replace(relaxed.find("0F8FAD5B-D9CB-469F-A165-70867728950E"), 36, "0f8fad5b-d9cb-469f-a165-70867728950e");
  defaults.setData(SnifferSavedWebsiteStore::defaultsKey, UserDefaults::Bytes(relaxed.begin(), relaxed.end()));

  auto store = makeStore();
  ASSERT_EQ(store->websites->size(), 2u);
  EXPECT_EQ(store->websites.get()[0].title, "\xC3\x87" "a \"quoted\" \\ tab\t\x01");
  EXPECT_EQ(store->websites.get()[1].savedAt, -3600.5);

  bool exported = false;
  store->exportWebsites(directory / "NUVWebList.json", [&](const std::optional<std::string>& error) {
    EXPECT_EQ(error, std::nullopt);
    exported = true;
  });
  scheduler.runPending();
  ASSERT_TRUE(exported);
  EXPECT_EQ(readFile(directory / "NUVWebList.json"), fixture("web-list.json"));

  // A change stores the compact form.
  const Uuid first = store->websites.get()[0].id;
  store->toggleFavorite(first);
  store->toggleFavorite(first);
  store->finishPendingWrites();
  EXPECT_EQ(text(defaults.data(SnifferSavedWebsiteStore::defaultsKey)), stored);

  store->removeAll(SnifferSavedWebsiteStore::Removal::everything);
  store->exportWebsites(directory / "empty.json");
  scheduler.runPending();
  EXPECT_EQ(readFile(directory / "empty.json"), "[]");
}

TEST_F(SnifferSavedWebsiteStoreTest, AFailedExportIsReportedToTheCallerAndOnTheConsole) {
  auto store = makeStore();
  store->save("https://example.com", std::nullopt, true);
  std::optional<std::string> reported;
  testing::internal::CaptureStdout();
  store->exportWebsites(directory / "no such folder" / "NUVWebList.json",
                        [&](const std::optional<std::string>& error) { reported = error; });
  scheduler.runPending();
  const std::string console = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(reported.has_value());
  EXPECT_FALSE(reported->empty());
  EXPECT_EQ(console, "[SnifferSavedWebsiteStore] Failed to export websites: " + *reported + "\n");
}

TEST_F(SnifferSavedWebsiteStoreTest, WritesReachTheSettingsInOrderAndPendingOnesFinishAtExit) {
  auto store = makeStore();
  // The first write runs at once on the manual clock; the rest wait for
  // their turns, as behind a slow disk.
  for (int index = 0; index < 5; ++index) store->recordVisit("https://site" + std::to_string(index) + ".example", {});
  store->finishPendingWrites();
  UserDefaults fromDisk(defaults.file());
  SnifferSavedWebsiteStore loaded(fromDisk, writes, scheduler);
  EXPECT_EQ(addresses(loaded), addresses(*store));
  EXPECT_EQ(loaded.websites.get().elements(), store->websites.get().elements());
}

TEST_F(SnifferSavedWebsiteStoreTest, AnUnreadableStoredListIsKeptAsideBeforeTheFirstWrite) {
  const std::string broken = "[" + record("https://example.com", "Mine", 1, true, 1) + ",{\"id\":5}]";
  defaults.setData(SnifferSavedWebsiteStore::defaultsKey, UserDefaults::Bytes(broken.begin(), broken.end()));
  defaults.setString(SnifferSavedWebsiteStore::unreadableKey, "an earlier copy");
  auto store = makeStore();
  EXPECT_TRUE(store->websites->empty());
  store->recordVisit("https://visited.example", std::nullopt);
  store->recordVisit("https://again.example", std::nullopt);
  store->finishPendingWrites();
  EXPECT_EQ(defaults.string(SnifferSavedWebsiteStore::unreadableKey), "an earlier copy");
  EXPECT_EQ(text(defaults.data(std::string(SnifferSavedWebsiteStore::unreadableKey) + "-2")), broken);
  EXPECT_FALSE(defaults.contains(std::string(SnifferSavedWebsiteStore::unreadableKey) + "-3"));
  EXPECT_NE(text(defaults.data(SnifferSavedWebsiteStore::defaultsKey)).find("again.example"), std::string::npos);
}
