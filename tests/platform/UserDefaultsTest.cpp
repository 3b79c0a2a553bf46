#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"
#include "support/AlongsideChild.h"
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

// Arrays nested `depth` levels deep.
std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Objects nested `depth` levels deep, each holding the next under "a".
std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t level = 1; level < depth; ++level) text += "{\"a\":";
  return text + "{}" + std::string(depth - 1, '}');
}

// "0,0,…,0" with `count` zeros.
std::string zeros(std::size_t count) {
  std::string text(count * 2 - 1, ',');
  for (std::size_t index = 0; index < text.size(); index += 2) text[index] = '0';
  return text;
}

// The kind of thing at `path`, never following a link.
std::filesystem::file_type typeAt(const std::filesystem::path& path) { return std::filesystem::symlink_status(path).type(); }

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
    EXPECT_TRUE(defaults.setStringArray("domains", {"b.example", "", "ç.example"}));
    EXPECT_TRUE(defaults.setStringArray("no domains", {}));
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
  EXPECT_EQ(reread.stringArray("domains"), (std::vector<std::string>{"b.example", "", "ç.example"}));
  EXPECT_EQ(reread.stringArray("no domains"), std::vector<std::string>{});

  EXPECT_TRUE(reread.copy("blob", "blob copy"));
  EXPECT_TRUE(reread.copy("domains", "domains copy"));
  EXPECT_FALSE(reread.copy("missing", "missing copy"));
  EXPECT_EQ(UserDefaults(file).data("blob copy"), allBytes);
  EXPECT_EQ(UserDefaults(file).stringArray("domains copy"), reread.stringArray("domains"));
  EXPECT_FALSE(reread.contains("missing copy"));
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
    "texts": ["a", "b"],
    "mixed list": ["a", 2],
    "bad base64": {"data": "aGVsbG8"},
    "stray character": {"data": "aGVs!G8="},
    "extra member": {"data": "aGVsbG8=", "more": 1},
    "data not text": {"data": 5}
  })");
  UserDefaults defaults(file);
  const struct {
    const char* key;
    bool text, number, boolean, data, texts;
  } cases[] = {
      {"text", true, false, false, false, false},
      {"number", false, true, false, false, false},
      {"boolean", false, false, true, false, false},
      {"data", false, false, false, true, false},
      {"null", false, false, false, false, false},
      {"list", false, false, false, false, false},
      {"texts", false, false, false, false, true},
      {"mixed list", false, false, false, false, false},
      {"bad base64", false, false, false, false, false},
      {"stray character", false, false, false, false, false},
      {"extra member", false, false, false, false, false},
      {"data not text", false, false, false, false, false},
      {"missing", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(defaults.string(c.key).has_value(), c.text);
    EXPECT_EQ(defaults.number(c.key).has_value(), c.number);
    EXPECT_EQ(defaults.boolean(c.key).has_value(), c.boolean);
    EXPECT_EQ(defaults.data(c.key).has_value(), c.data);
    EXPECT_EQ(defaults.stringArray(c.key).has_value(), c.texts);
    EXPECT_EQ(defaults.contains(c.key), std::string(c.key) != "missing");
  }
  EXPECT_EQ(defaults.string("text"), "aGVsbG8=");
  EXPECT_EQ(defaults.data("data"), bytes("hello"));
}

TEST_F(UserDefaultsTest, IntegersAreStoredWithoutAFractionAndReadOnlyWhenWhole) {
  {
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.setInteger("port", 9050));
    EXPECT_TRUE(defaults.setInteger("beyond a double", 9007199254740993));
  }
  EXPECT_TRUE(nlohmann::json::parse(readFile(file)).at("port").is_number_integer()) << readFile(file);
  EXPECT_EQ(UserDefaults(file).integer("beyond a double"), 9007199254740993);

  writeFile(file, R"({"whole": 8080.0, "fraction": 8080.5, "negative": -3, "huge": 1e30,
    "unsigned": 18446744073709551615, "text": "80", "last": 9223372036854775807})");
  UserDefaults defaults(file);
  const struct {
    const char* key;
    std::optional<std::int64_t> read;
  } cases[] = {{"whole", 8080},          {"fraction", std::nullopt}, {"negative", -3},
               {"huge", std::nullopt},   {"unsigned", std::nullopt}, {"text", std::nullopt},
               {"last", INT64_MAX},      {"missing", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(defaults.integer(c.key), c.read);
  }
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
  EXPECT_EQ(permissionsOf(directory / ".defaults.json.lock"), 0600u);
  EXPECT_EQ(namesIn(directory.path()), (std::set<std::string>{"defaults.json", ".defaults.json.lock"}));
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
  EXPECT_EQ(namesIn(directory.path()), (std::set<std::string>{"defaults.json", ".defaults.json.lock"}));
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
    for (const auto& name : namesIn(caseDirectory.path())) {
      EXPECT_TRUE(name == "defaults.json" || name == ".defaults.json.lock" || name == "blocker") << name;
    }
  }
}

TEST_F(UserDefaultsTest, ValuesTheFileCannotHoldAreRefusedWithoutHarmingLaterWrites) {
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.setString("text", "not UTF-8 \xFF"));
  EXPECT_FALSE(defaults.setString("not UTF-8 \xC3", "value"));
  EXPECT_FALSE(defaults.setNumber("infinite", INFINITY));
  EXPECT_FALSE(defaults.setNumber("not a number", NAN));
  EXPECT_FALSE(defaults.setStringArray("texts", {"fine", "not UTF-8 \xFF"}));
  EXPECT_FALSE(defaults.contains("text"));
  EXPECT_FALSE(defaults.contains("texts"));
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

TEST_F(UserDefaultsTest, OnlyARegularFileIsReadAndAnythingElseIsSetAsideIntact) {
  const struct {
    const char* name;
    void (*place)(const std::filesystem::path& file, const std::filesystem::path& folder);
    void (*checkSetAside)(const std::filesystem::path& setAside, const std::filesystem::path& folder);
  } cases[] = {
      {"a FIFO with no writer, which would block the open",
       [](const std::filesystem::path& file, const std::filesystem::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       [](const std::filesystem::path& setAside, const std::filesystem::path&) {
         EXPECT_EQ(typeAt(setAside), std::filesystem::file_type::fifo);
       }},
      {"a link to /dev/zero, which never ends",
       [](const std::filesystem::path& file, const std::filesystem::path&) { std::filesystem::create_symlink("/dev/zero", file); },
       [](const std::filesystem::path& setAside, const std::filesystem::path&) {
         EXPECT_EQ(std::filesystem::read_symlink(setAside), "/dev/zero");
       }},
      {"a link to a folder",
       [](const std::filesystem::path& file, const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder / "elsewhere");
         writeFile(folder / "elsewhere" / "inside", "x");
         std::filesystem::create_directory_symlink(folder / "elsewhere", file);
       },
       [](const std::filesystem::path& setAside, const std::filesystem::path& folder) {
         EXPECT_EQ(std::filesystem::read_symlink(setAside), folder / "elsewhere");
         EXPECT_EQ(readFile(folder / "elsewhere" / "inside"), "x");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory / "defaults.json";
    c.place(caseFile, caseDirectory.path());

    UserDefaults defaults(caseFile);
    ASSERT_EQ(defaults.setAsidePath(), caseDirectory / "defaults.json.unreadable");
    c.checkSetAside(caseDirectory / "defaults.json.unreadable", caseDirectory.path());
    EXPECT_EQ(typeAt(caseFile), std::filesystem::file_type::not_found);

    ASSERT_TRUE(defaults.setString("fresh", "start"));
    EXPECT_EQ(typeAt(caseFile), std::filesystem::file_type::regular);
    EXPECT_EQ(UserDefaults(caseFile).string("fresh"), "start");
  }
}

TEST_F(UserDefaultsTest, AFileBeyondTheBoundsIsSetAsideIntact) {
  const struct {
    const char* name;
    std::string contents;
  } cases[] = {
      {"arrays one level too deep", "{\"a\": " + nestedArrays(UserDefaults::deepestNesting) + "}"},
      {"objects one level too deep", "{\"a\": " + nestedObjects(UserDefaults::deepestNesting) + "}"},
      {"arrays 100,000 levels deep", "{\"a\": " + nestedArrays(100'000) + "}"},
      {"one value too many", "{\"a\": [" + zeros(UserDefaults::mostValues) + "]}"},
      {"one byte too large", "{\"a\": 1}" + std::string(UserDefaults::largestFile - 7, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory / "defaults.json";
    writeFile(caseFile, c.contents);

    UserDefaults defaults(caseFile);
    ASSERT_EQ(defaults.setAsidePath(), caseDirectory / "defaults.json.unreadable");
    EXPECT_TRUE(readFile(caseDirectory / "defaults.json.unreadable") == c.contents);
    EXPECT_FALSE(defaults.contains("a"));
    ASSERT_TRUE(defaults.setString("fresh", "start"));
    EXPECT_EQ(UserDefaults(caseFile).string("fresh"), "start");
  }
}

TEST_F(UserDefaultsTest, AFileWithinTheBoundsIsRead) {
  enum class Placement { inPlace, behindALink };
  const struct {
    const char* name;
    std::string contents;
    Placement placement;
  } cases[] = {
      {"nested exactly as deep as allowed", "{\"a\": " + nestedArrays(UserDefaults::deepestNesting - 1) + "}",
       Placement::inPlace},
      {"brackets inside text, which are no nesting", "{\"a\": \"" + std::string(100'000, '[') + "\"}", Placement::inPlace},
      {"escaped quotes and backslashes inside text",
       "{\"q\": \"say \\\"[\\\"\", \"b\": \"\\\\\", \"a\": \"" + std::string(100'000, '[') + "\"}", Placement::inPlace},
      {"exactly as many values as allowed", "{\"a\": [" + zeros(UserDefaults::mostValues - 1) + "]}",
       Placement::inPlace},
      {"exactly as large as allowed", "{\"a\": 1}" + std::string(UserDefaults::largestFile - 8, ' '), Placement::inPlace},
      {"a link to a regular file, as people keep their settings in a repository", "{\"a\": \"linked\"}",
       Placement::behindALink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory / "defaults.json";
    if (c.placement == Placement::behindALink) {
      std::filesystem::create_directory(caseDirectory / "repository");
      writeFile(caseDirectory / "repository" / "velmora.json", c.contents);
      std::filesystem::create_symlink(caseDirectory / "repository" / "velmora.json", caseFile);
    } else {
      writeFile(caseFile, c.contents);
    }

    UserDefaults defaults(caseFile);
    EXPECT_FALSE(defaults.setAsidePath());
    EXPECT_TRUE(defaults.contains("a"));
    EXPECT_TRUE(readFile(caseFile) == c.contents);
  }
}

TEST_F(UserDefaultsTest, ARewriteIsNoLargerThanTheValuesItHolds) {
  const std::string original = R"({"deep": )" + nestedArrays(UserDefaults::deepestNesting - 1) + R"(,
    "mixed": [{"a": [1, -2.5, 1e300, null, true, false, "x\"y\\\n\u0001é", {}, []], "b": {"c": {}}}, [], ""],
    "limits": [18446744073709551615, -9223372036854775808, 0.1],
    "data": {"data": "aGVsbG8="}})";
  writeFile(file, original);
  UserDefaults defaults(file);
  ASSERT_FALSE(defaults.setAsidePath());
  ASSERT_TRUE(defaults.setString("fresh", "start"));

  nlohmann::json expected = nlohmann::json::parse(original);
  expected["fresh"] = "start";
  const std::string rewritten = readFile(file);
  EXPECT_EQ(nlohmann::json::parse(rewritten), expected);
  // Compact text plus a line for each top-level key.
  EXPECT_LE(rewritten.size(), expected.dump().size() + 4 * expected.size() + 2);
  EXPECT_EQ(UserDefaults(file).data("data"), bytes("hello"));
}

TEST_F(UserDefaultsTest, AChangeThatWouldMakeTheFileTooLargeStaysInMemoryOnly) {
  UserDefaults defaults(file);
  ASSERT_TRUE(defaults.setString("title", "kept"));
  const std::string before = readFile(file);
  // Its Base64 text alone fills the largest file allowed.
  const UserDefaults::Bytes big(UserDefaults::largestFile / 4 * 3, 'x');
  EXPECT_FALSE(defaults.setData("big", big));
  EXPECT_TRUE(defaults.data("big") == big);
  EXPECT_EQ(readFile(file), before);

  ASSERT_TRUE(defaults.remove("big"));
  UserDefaults reread(file);
  EXPECT_EQ(reread.string("title"), "kept");
  EXPECT_FALSE(reread.contains("big"));
}

TEST_F(UserDefaultsTest, AWriteNeverReplacesAFileThatHasBecomeUnreadable) {
  const struct {
    const char* name;
    void (*spoil)(const std::filesystem::path& file);
  } cases[] = {
      {"text that is no JSON", [](const std::filesystem::path& file) { writeFile(file, "not json"); }},
      {"JSON nested too deeply",
       [](const std::filesystem::path& file) { writeFile(file, "{\"a\": " + nestedArrays(100'000) + "}"); }},
      {"a FIFO", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory / "defaults.json";
    UserDefaults defaults(caseFile);
    ASSERT_TRUE(defaults.setString("before", "written"));
    std::filesystem::remove(caseFile);
    c.spoil(caseFile);
    const auto spoiledType = typeAt(caseFile);
    const std::string spoiled = spoiledType == std::filesystem::file_type::regular ? readFile(caseFile) : "";

    EXPECT_FALSE(defaults.setString("title", "kept"));
    EXPECT_EQ(defaults.string("title"), "kept");
    ASSERT_EQ(typeAt(caseFile), spoiledType);
    if (spoiledType == std::filesystem::file_type::regular) {
      EXPECT_TRUE(readFile(caseFile) == spoiled);
    }

    // The next start sets it aside, and writing works again.
    UserDefaults next(caseFile);
    EXPECT_EQ(next.setAsidePath(), caseDirectory / "defaults.json.unreadable");
    EXPECT_TRUE(next.setString("fresh", "start"));
  }
}

TEST_F(UserDefaultsTest, DatabasesSharingAFileKeepEachOthersChanges) {
  const struct {
    const char* name;
    const char* initial;
    void (*change)(UserDefaults& first, UserDefaults& second);
    const char* expected;
  } cases[] = {
      {"each keeps the other's new key", "{}",
       [](UserDefaults& first, UserDefaults& second) {
         first.setNumber("first", 1);
         second.setNumber("second", 2);
       },
       R"({"first": 1, "second": 2})"},
      {"a key one removed stays removed", R"({"gone": 1})",
       [](UserDefaults& first, UserDefaults& second) {
         first.remove("gone");
         second.setNumber("second", 2);
       },
       R"({"second": 2})"},
      {"the other's removal of an untouched key holds", R"({"old": 1, "kept": true})",
       [](UserDefaults& first, UserDefaults& second) {
         second.remove("old");
         first.setNumber("first", 1);
       },
       R"({"kept": true, "first": 1})"},
      {"an untouched stale value never undoes the other's change", R"({"shared": 1})",
       [](UserDefaults& first, UserDefaults& second) {
         second.setNumber("shared", 2);
         first.setNumber("first", 1);
       },
       R"({"shared": 2, "first": 1})"},
      {"the later change of a key wins, and a later write keeps it", "{}",
       [](UserDefaults& first, UserDefaults& second) {
         first.setNumber("shared", 1);
         second.setNumber("shared", 2);
         first.setNumber("first", 1);
       },
       R"({"shared": 2, "first": 1})"},
      {"a key set after the other removed it is back", R"({"key": 1})",
       [](UserDefaults& first, UserDefaults& second) {
         second.remove("key");
         first.setNumber("key", 3);
       },
       R"({"key": 3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory caseDirectory;
    const auto caseFile = caseDirectory / "defaults.json";
    writeFile(caseFile, c.initial);
    UserDefaults first(caseFile);
    UserDefaults second(caseFile);
    c.change(first, second);
    ASSERT_TRUE(second.setBoolean("last", true));

    nlohmann::json expected = nlohmann::json::parse(c.expected);
    expected["last"] = true;
    EXPECT_EQ(nlohmann::json::parse(readFile(caseFile)), expected);
    // The last writer answers with what it wrote.
    for (const char* key : {"first", "second", "gone", "old", "kept", "shared", "key"}) {
      EXPECT_EQ(second.contains(key), expected.contains(key)) << key;
    }
    for (const auto& [key, value] : expected.items()) {
      if (value.is_number()) {
        EXPECT_EQ(second.number(key), value.get<double>()) << key;
      }
    }
  }
}

TEST_F(UserDefaultsTest, WritersInTwoProcessesNeverLoseEachOthersKeys) {
  constexpr int keysPerProcess = 40;
  // Both open the file before either writes, so neither can learn the other's
  // keys from its first reading.
  UserDefaults parent(file);
  int failures = 0;
  const int status = runAlongsideChild(
      [&](const std::function<void()>& opened) {
        int childFailures = 0;
        UserDefaults defaults(file);
        opened();
        for (int index = 0; index < keysPerProcess; ++index) {
          if (!defaults.setNumber("child " + std::to_string(index), index)) ++childFailures;
        }
        return childFailures == 0 ? 0 : 1;
      },
      [&] {
        for (int index = 0; index < keysPerProcess; ++index) {
          if (!parent.setNumber("parent " + std::to_string(index), index)) ++failures;
        }
      });
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures, 0);

  UserDefaults reread(file);
  for (const char* writer : {"parent ", "child "}) {
    for (int index = 0; index < keysPerProcess; ++index) {
      const std::string key = writer + std::to_string(index);
      EXPECT_EQ(reread.number(key), index) << key;
    }
  }
}

TEST_F(UserDefaultsTest, TemporaryFilesLeftByAKilledWriteAreRemovedAtStart) {
  writeFile(file, R"({"title": "kept"})");
  for (const char* name : {".defaults.json.AbC123", ".defaults.json.zZ9q0X"}) writeFile(directory / name, "{\"half\": ");
  const std::vector<std::string> others = {
      ".defaults.json.lock",   ".defaults.json.AbC12", ".defaults.json.AbC1234", ".defaults.json.AbC-23",
      ".defaults.json.AbC12.", ".other.json.AbC123",   "defaults.json.AbC123",   "defaults.json.unreadable"};
  for (const auto& name : others) writeFile(directory / name, "other");
  std::filesystem::create_directory(directory / ".defaults.json.Dir123");
  std::filesystem::create_symlink(directory / "defaults.json.unreadable", directory / ".defaults.json.Lnk123");

  UserDefaults defaults(file);
  EXPECT_EQ(defaults.string("title"), "kept");
  std::set<std::string> expected(others.begin(), others.end());
  expected.insert({"defaults.json", ".defaults.json.Dir123", ".defaults.json.Lnk123"});
  EXPECT_EQ(namesIn(directory.path()), expected);
  for (const auto& name : others) EXPECT_EQ(readFile(directory / name), "other") << name;
}

TEST_F(UserDefaultsTest, ATemporaryFileStaysWhileAnotherWriterHoldsTheLock) {
  const auto temporary = directory / ".defaults.json.AbC123";
  writeFile(temporary, "{\"half\": ");
  {
    // Another writer, as its own open lock file.
    const int lock = ::open((directory / ".defaults.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    UserDefaults whileHeld(file);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    ::close(lock);
  }
  UserDefaults afterwards(file);
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(UserDefaultsTest, ReadsNeverWaitForAWriteHeldUpByAnotherWriter) {
  UserDefaults defaults(file);
  ASSERT_TRUE(defaults.setString("volume", "low"));
  // Another process holds the settings lock, so the next write waits for it.
  const int lock = ::open((directory / ".defaults.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::atomic<bool> writeReturned = false;
  std::thread writer([&] {
    EXPECT_TRUE(defaults.setString("title", "News"));
    writeReturned = true;
  });
  // The write has its value in memory before it waits for the lock.
  while (!defaults.string("title")) std::this_thread::yield();

  // Every getter answers while the write still waits.
  EXPECT_EQ(defaults.string("volume"), "low");
  EXPECT_EQ(defaults.string("title"), "News");
  EXPECT_TRUE(defaults.contains("volume"));
  EXPECT_FALSE(defaults.number("volume"));
  EXPECT_FALSE(writeReturned);

  ::close(lock);
  writer.join();
  EXPECT_TRUE(writeReturned);
  EXPECT_EQ(UserDefaults(file).string("title"), "News");
}
