#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"
#include "support/TemporaryDirectory.h"

namespace {

UserDefaults::Bytes bytes(std::string_view text) { return UserDefaults::Bytes(text.begin(), text.end()); }

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

unsigned permissionsOf(const std::filesystem::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return status.st_mode & 07777;
}

class UserDefaultsTest : public ::testing::Test {
protected:
  TemporaryDirectory directory;
  std::filesystem::path file = directory / "defaults.json";
};

}  // namespace

TEST_F(UserDefaultsTest, EveryTypeSurvivesARoundTripThroughTheFile) {
  UserDefaults::Bytes allBytes;
  for (int value = 0; value < 256; ++value) allBytes.push_back(static_cast<std::uint8_t>(value));
  {
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.setString("title", "Ça va \"ok\"\nnext line"));
    EXPECT_TRUE(defaults.setString("empty", ""));
    EXPECT_TRUE(defaults.setNumber("volume", 0.1));
    EXPECT_TRUE(defaults.setNumber("offset", -20));
    EXPECT_TRUE(defaults.setNumber("huge", 1e300));
    EXPECT_TRUE(defaults.setBoolean("muted", true));
    EXPECT_TRUE(defaults.setBoolean("looping", false));
    EXPECT_TRUE(defaults.setData("blob", allBytes));
    EXPECT_TRUE(defaults.setData("nothing", {}));
  }
  UserDefaults reread(file);
  EXPECT_EQ(reread.string("title"), "Ça va \"ok\"\nnext line");
  EXPECT_EQ(reread.string("empty"), "");
  EXPECT_EQ(reread.number("volume"), 0.1);
  EXPECT_EQ(reread.number("offset"), -20.0);
  EXPECT_EQ(reread.number("huge"), 1e300);
  EXPECT_EQ(reread.boolean("muted"), true);
  EXPECT_EQ(reread.boolean("looping"), false);
  EXPECT_EQ(reread.data("blob"), allBytes);
  EXPECT_EQ(reread.data("nothing"), UserDefaults::Bytes{});
  EXPECT_FALSE(reread.setAsidePath());
}

TEST_F(UserDefaultsTest, DataIsStoredAsStandardBase64InADataObject) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
               {"\xFB\xFF", "+/8="}};
  {
    UserDefaults defaults(file);
    for (const auto& c : cases) ASSERT_TRUE(defaults.setData(std::string("key ") + c.encoded, bytes(c.plain)));
  }
  const nlohmann::json stored = nlohmann::json::parse(readFile(file));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(stored.at(std::string("key ") + c.encoded), nlohmann::json({{"data", c.encoded}}));
  }
}

TEST_F(UserDefaultsTest, GettersAnswerOnlyForTheirOwnType) {
  writeFile(file, R"({
    "text": "aGVsbG8=",
    "number": 3,
    "boolean": true,
    "data": {"data": "aGVsbG8="},
    "null": null,
    "list": [1, 2],
    "bad base64": {"data": "aGVsbG8"},
    "stray character": {"data": "aGVs!G8="},
    "extra member": {"data": "aGVsbG8=", "more": 1},
    "data not text": {"data": 5}
  })");
  UserDefaults defaults(file);
  const struct {
    const char* key;
    bool text, number, boolean, data;
  } cases[] = {
      {"text", true, false, false, false},
      {"number", false, true, false, false},
      {"boolean", false, false, true, false},
      {"data", false, false, false, true},
      {"null", false, false, false, false},
      {"list", false, false, false, false},
      {"bad base64", false, false, false, false},
      {"stray character", false, false, false, false},
      {"extra member", false, false, false, false},
      {"data not text", false, false, false, false},
      {"missing", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(defaults.string(c.key).has_value(), c.text);
    EXPECT_EQ(defaults.number(c.key).has_value(), c.number);
    EXPECT_EQ(defaults.boolean(c.key).has_value(), c.boolean);
    EXPECT_EQ(defaults.data(c.key).has_value(), c.data);
    EXPECT_EQ(defaults.contains(c.key), std::string(c.key) != "missing");
  }
  EXPECT_EQ(defaults.string("text"), "aGVsbG8=");
  EXPECT_EQ(defaults.data("data"), bytes("hello"));
}

TEST_F(UserDefaultsTest, ReplacingAndRemovingReachTheFile) {
  {
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.setString("key", "text"));
    ASSERT_TRUE(defaults.setNumber("key", 5));
    ASSERT_TRUE(defaults.setBoolean("gone", true));
    ASSERT_TRUE(defaults.remove("gone"));
  }
  UserDefaults reread(file);
  EXPECT_FALSE(reread.string("key"));
  EXPECT_EQ(reread.number("key"), 5.0);
  EXPECT_FALSE(reread.contains("gone"));
}

TEST_F(UserDefaultsTest, AMissingFileIsAnEmptyDatabase) {
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.contains("anything"));
  EXPECT_FALSE(defaults.setAsidePath());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(UserDefaultsTest, AFileWithAByteOrderMarkIsRead) {
  writeFile(file, "\xEF\xBB\xBF{\"title\": \"Channel\"}");
  UserDefaults defaults(file);
  EXPECT_EQ(defaults.string("title"), "Channel");
  EXPECT_FALSE(defaults.setAsidePath());
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsSetAsideAndTheDatabaseStartsEmpty) {
  const char* contents[] = {"not json", "{\"title\": ", "[1, 2]", "\"text\"", "42", "", "{\"a\": \"\xFF\"}"};
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory / "defaults.json";
    writeFile(caseFile, content);

    UserDefaults defaults(caseFile);
    EXPECT_EQ(defaults.setAsidePath(), caseDirectory / "defaults.json.unreadable");
    EXPECT_EQ(readFile(caseDirectory / "defaults.json.unreadable"), content);
    EXPECT_FALSE(std::filesystem::exists(caseFile));
    EXPECT_FALSE(defaults.contains("title"));
    EXPECT_FALSE(defaults.contains("a"));

    ASSERT_TRUE(defaults.setString("fresh", "start"));
    EXPECT_EQ(readFile(caseDirectory / "defaults.json.unreadable"), content);
    EXPECT_EQ(UserDefaults(caseFile).string("fresh"), "start");
  }
}

TEST_F(UserDefaultsTest, ALaterUnreadableFileNeverOverwritesAnEarlierOne) {
  writeFile(file, "first broken file");
  EXPECT_EQ(UserDefaults(file).setAsidePath(), directory / "defaults.json.unreadable");
  writeFile(file, "second broken file");
  EXPECT_EQ(UserDefaults(file).setAsidePath(), directory / "defaults.json.unreadable-2");
  writeFile(file, "third broken file");
  EXPECT_EQ(UserDefaults(file).setAsidePath(), directory / "defaults.json.unreadable-3");

  EXPECT_EQ(readFile(directory / "defaults.json.unreadable"), "first broken file");
  EXPECT_EQ(readFile(directory / "defaults.json.unreadable-2"), "second broken file");
  EXPECT_EQ(readFile(directory / "defaults.json.unreadable-3"), "third broken file");
}

TEST_F(UserDefaultsTest, TheFileIsPrivateAndNoTemporaryFilesRemain) {
  writeFile(file, "{\"old\": 1}");
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  UserDefaults defaults(file);
  for (int index = 0; index < 10; ++index) ASSERT_TRUE(defaults.setNumber("count", index));
  ASSERT_TRUE(defaults.remove("old"));

  EXPECT_EQ(permissionsOf(file), 0600u);
  EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"defaults.json"});
}

TEST_F(UserDefaultsTest, ConcurrentWritersNeverLoseEachOthersKeys) {
  constexpr int threadCount = 8;
  constexpr int keysPerThread = 20;
  UserDefaults defaults(file);
  std::vector<std::thread> threads;
  std::vector<int> failures(threadCount, 0);
  for (int thread = 0; thread < threadCount; ++thread) {
    threads.emplace_back([&, thread] {
      for (int index = 0; index < keysPerThread; ++index) {
        const std::string key = "thread " + std::to_string(thread) + " key " + std::to_string(index);
        if (!defaults.setNumber(key, thread * 1000 + index)) ++failures[thread];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  UserDefaults reread(file);
  for (int thread = 0; thread < threadCount; ++thread) {
    EXPECT_EQ(failures[thread], 0);
    for (int index = 0; index < keysPerThread; ++index) {
      const std::string key = "thread " + std::to_string(thread) + " key " + std::to_string(index);
      EXPECT_EQ(reread.number(key), thread * 1000.0 + index) << key;
    }
  }
  EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"defaults.json"});
}

// Runs as root too: neither failure depends on permission checks.
TEST_F(UserDefaultsTest, AFailedWriteKeepsTheValueInMemoryAndLeavesNoTemporaryFile) {
  const struct {
    const char* name;
    void (*block)(const std::filesystem::path& folder);
    const char* folderName;
  } cases[] = {
      {"the file's name is taken by a folder",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder / "defaults.json");
         writeFile(folder / "defaults.json" / "inside", "x");
       },
       "."},
      {"the folder is a regular file",
       [](const std::filesystem::path& folder) { writeFile(folder / "blocker", "x"); }, "blocker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory.path() / c.folderName / "defaults.json";
    UserDefaults defaults(caseFile);
    c.block(caseDirectory.path());

    EXPECT_FALSE(defaults.setString("title", "kept"));
    EXPECT_FALSE(defaults.setData("blob", bytes("abc")));
    EXPECT_EQ(defaults.string("title"), "kept");
    EXPECT_EQ(defaults.data("blob"), bytes("abc"));
    for (const auto& name : namesIn(caseDirectory.path())) EXPECT_EQ(name.find(".defaults.json."), std::string::npos) << name;
    for (const auto& name : namesIn(caseDirectory.path())) EXPECT_TRUE(name == "defaults.json" || name == "blocker") << name;
  }
}

TEST_F(UserDefaultsTest, ValuesTheFileCannotHoldAreRefusedWithoutHarmingLaterWrites) {
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.setString("text", "not UTF-8 \xFF"));
  EXPECT_FALSE(defaults.setString("not UTF-8 \xC3", "value"));
  EXPECT_FALSE(defaults.setNumber("infinite", INFINITY));
  EXPECT_FALSE(defaults.setNumber("not a number", NAN));
  EXPECT_FALSE(defaults.contains("text"));
  EXPECT_FALSE(defaults.contains("infinite"));

  ASSERT_TRUE(defaults.setString("after", "fine"));
  UserDefaults reread(file);
  EXPECT_EQ(reread.string("after"), "fine");
  EXPECT_FALSE(reread.contains("text"));
  EXPECT_FALSE(reread.contains("not a number"));
}

TEST_F(UserDefaultsTest, TheStandardDatabaseLivesInAPrivateFolderUnderTheConfigurationHome) {
  // GLib reads XDG_CONFIG_HOME once per process, and standard() is made once
  // per process, so this runs in a fresh child process of its own, whether
  // ctest gives the test a process or the whole binary runs in one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path home = directory.path();
  const auto check = [&home]() -> std::string {
    if (::setenv("XDG_CONFIG_HOME", home.c_str(), 1) != 0) return "setenv failed";
    UserDefaults& defaults = UserDefaults::standard();
    if (&defaults != &UserDefaults::standard()) return "standard() is not one database";
    if (defaults.file() != home / "velmora" / "defaults.json") return "stored at " + defaults.file().string();
    if (permissionsOf(home / "velmora") != 0700u) return "the folder is not private";
    if (!defaults.setBoolean("standard", true)) return "not written";
    if (UserDefaults(home / "velmora" / "defaults.json").boolean("standard") != true) return "not read back";
    return {};
  };
  EXPECT_EXIT(
      {
        const std::string failure = check();
        std::fprintf(stderr, "%s", failure.c_str());
        std::_Exit(failure.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
