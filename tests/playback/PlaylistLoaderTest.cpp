/*
 * Drives a PlaylistLoader with a scripted HTTP client and a scheduler that the test runs by hand,
 * so a load finishes inside the test. The fixture's helpers start a load, run the queued work and
 * return the Result that the completion handed over. On top of them the tests check how text is
 * decoded, the size limits for lists from the web and from disk, a parse that runs out of memory,
 * and which entries are kept depending on where the list came from. Temporary folders hold the
 * FIFOs, links and sparse files for the disk cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "playback/PlaylistLoader.h"
#include "support/AddressSpaceLimit.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedHttpClient.h"
#include "support/TemporaryDirectory.h"

namespace {

Url listAddress() { return *Url::parse("http://h.example.com/list.m3u"); }

// `text` (UTF-8) in a Unicode form with its byte-order mark.
std::string encoded(const std::u32string& text, int unitSize, bool bigEndian) {
  std::string bytes;
  const auto put = [&](char32_t unit) {
    for (int byte = 0; byte < unitSize; ++byte) {
      // Picks which byte of the unit goes out next. With two-byte units, U+FEFF is shifted by 8
      // and then 0 in big-endian order, giving FE FF, and by 0 and then 8 in little-endian order,
      // giving FF FE.
      const int shift = 8 * (bigEndian ? unitSize - 1 - byte : byte);
      bytes += static_cast<char>((unit >> shift) & 0xFF);
    }
  };
  put(0xFEFF);
  for (const char32_t c : text) {
    // UTF-16 splits characters above U+FFFF into a surrogate pair. U+1F4FA less 0x10000 is 0xF4FA;
    // its upper bits give D83D and its lower ten bits DCFA.
    if (unitSize == 2 && c > 0xFFFF) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return bytes;
}

class PlaylistLoaderTest : public ::testing::Test {
protected:
  // The completion writes to a local, so it has to run before this returns. If it does not, the
  // test is marked as failed and goes on with an empty Result.
  PlaylistLoader::Result fetch(std::string body) {
    std::optional<PlaylistLoader::Result> result;
    // Requests from earlier calls are dropped, so the new one is at index 0, where the answer
    // below is sent.
    http.pending.clear();
    loader.fetch(listAddress(), [&](PlaylistLoader::Result answer) { result = std::move(answer); });
    http.answer(0, std::move(body));
    scheduler.runPending();
    EXPECT_TRUE(result) << "no completion";
    return result.value_or(PlaylistLoader::Result{});
  }
  PlaylistLoader::Result readFile(const std::filesystem::path& file) {
    std::optional<PlaylistLoader::Result> result;
    loader.readFile(*Url::fromFilePath(file.string()), [&](PlaylistLoader::Result answer) { result = std::move(answer); });
    scheduler.runPending();
    EXPECT_TRUE(result) << "no completion";
    return result.value_or(PlaylistLoader::Result{});
  }

  // Members are built in this order and destroyed in reverse, so the client and the scheduler
  // outlive the loader that was given them.
  ManualScheduler scheduler;
  ScriptedHttpClient http;
  PlaylistLoader loader{http, scheduler};
};

}  // namespace

TEST_F(PlaylistLoaderTest, ListsWithAUnicodeByteOrderMarkAreReadInTheirForm) {
  // The accented letter lies outside ASCII, and the last character of the title needs a surrogate
  // pair in UTF-16 but a single unit in UTF-32.
  const std::u32string list = U"#EXTM3U\n#EXTINF:-1,Caf\u00E9 \U0001F4FA\nhttp://h.example.com/1\n";
  struct Case {
    const char* name;
    int unitSize;
    bool bigEndian;
  } cases[] = {
      {"UTF-16 little-endian", 2, false},
      {"UTF-16 big-endian", 2, true},
      {"UTF-32 little-endian", 4, false},
      {"UTF-32 big-endian", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = fetch(encoded(list, c.unitSize, c.bigEndian));
    ASSERT_TRUE(result.entries) << result.failure;
    ASSERT_EQ(result.entries->size(), 1u);
    EXPECT_EQ(result.entries->front().name, "Caf\u00E9 \U0001F4FA");
    EXPECT_EQ(result.entries->front().url.absoluteString(), "http://h.example.com/1");
  }
  // Without a mark, bytes that are not UTF-8 are still read as Latin-1.
  const auto latin = fetch("#EXTINF:-1,Caf\xE9\nhttp://h.example.com/1\n");
  ASSERT_TRUE(latin.entries);
  EXPECT_EQ(latin.entries->front().name, "Caf\u00E9");
}

TEST_F(PlaylistLoaderTest, ListRequestsCapTheirBody) {
  // The request is never answered; only what it asks for is examined.
  loader.fetch(listAddress(), [](PlaylistLoader::Result) {});
  ASSERT_EQ(http.pending.size(), 1u);
  EXPECT_EQ(http.pending[0].request.maximumBodySize, 64u * 1024 * 1024);
}

TEST_F(PlaylistLoaderTest, OnlyRegularFilesOfAtMost64MegabytesAreRead) {
  TemporaryDirectory folder;
  // A FIFO would block an ordinary open until a writer came; /dev/zero never ends.
  ASSERT_EQ(::mkfifo((folder / "fifo.m3u").c_str(), 0600), 0);
  // This link is refused and link.m3u is accepted, so what counts is the file a link leads to, not
  // the link itself.
  std::filesystem::create_symlink("/dev/zero", folder / "zero.m3u");
  // Sparse: it takes no room on the disk.
  writeFile(folder / "huge.m3u", "#EXTINF:-1,One\nhttp://h.example.com/1\n");
  // One byte over the limit. The file still begins with a valid list, so only its size can make it
  // fail.
  std::filesystem::resize_file(folder / "huge.m3u", 64u * 1024 * 1024 + 1);
  writeFile(folder / "fine.m3u", "http://h.example.com/1\n");
  std::filesystem::create_symlink(folder / "fine.m3u", folder / "link.m3u");

  struct Case {
    const char* file;
    const char* failure;
  } cases[] = {
      {"fifo.m3u", "The chosen item is not a regular file."},
      {"zero.m3u", "The chosen item is not a regular file."},
      {"huge.m3u", "The file is larger than 64 MB."},
      {"link.m3u", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto result = readFile(folder / c.file);
    EXPECT_EQ(result.failure, c.failure);
    // An empty failure text in the table stands for success, and only then may there be entries.
    EXPECT_EQ(result.entries.has_value(), std::string(c.failure).empty());
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(PlaylistLoaderTest, AListThatNeedsMoreMemoryThanThereIsFailsAsTooLarge) {
  // A child process with little address space; the parse runs out of it on
  // one of its worker threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The limit on address space ends with the child process, and the verdict comes back as its exit
  // code. The body of 48 MiB is below the 64 MiB cap, so its size alone does not refuse it; at two
  // bytes a line it holds 25,165,824 entries.
  EXPECT_EXIT(
      {
        limitAddressSpace(1536u * 1024 * 1024);
        std::string body;
        body.reserve(std::size_t{48} << 20);
        while (body.size() < (std::size_t{48} << 20)) body += "a\n";
        const auto result = fetch(std::move(body));
        std::fprintf(stderr, "%s", result.failure.c_str());
        std::_Exit(!result.entries && result.failure == "The playlist is too large to read." ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
#endif

// A list leads only to web addresses, and a list read from a file also to
// the regular files it names: never to mpv's own schemes, nor from the web
// to a local file, nor to a device, a FIFO or a folder.
TEST_F(PlaylistLoaderTest, ListsKeepOnlyEntriesOfWebAddressesAndOfFilesForListsOnDisk) {
  TemporaryDirectory folder;
  const std::filesystem::path clip = folder / "clip.mp4";
  writeFile(clip, "not really a clip");
  std::filesystem::create_symlink(clip, folder / "link.mp4");
  ASSERT_EQ(::mkfifo((folder / "fifo.ts").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  const auto fileAddress = [&](const std::filesystem::path& path) {
    return Url::fromFilePath(path.string())->absoluteString();
  };
  struct Case {
    std::string line;
    bool fromWeb;
    bool fromFile;
  } cases[] = {
      {"http://h.example.com/live.m3u8", true, true},
      {"HTTPS://h.example.com/live.m3u8", true, true},
      {"clip.mp4", true, true},  // beside the list, on its server or in its folder
      {"edl://" + clip.string() + ",0,1", false, false},
      {"av://lavfi:testsrc", false, false},
      {"lavfi://testsrc", false, false},
      {"memory://abc", false, false},
      {"data:video/mp4;base64,AAAA", false, false},
      {"ftp://h.example.com/clip.mp4", false, false},
      {"rtmp://h.example.com/live", false, false},
      {"http:///no-host", false, false},
      {fileAddress(clip), false, true},
      {fileAddress(folder / "link.mp4"), false, true},
      {fileAddress(folder / "fifo.ts"), false, false},
      {fileAddress(folder / "folder"), false, false},
      {fileAddress(folder / "missing.mp4"), false, false},
      {"file:///dev/zero", false, false},
      {"file://elsewhere" + clip.string(), false, false},
  };
  std::string list = "#EXTM3U\n";
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    // Each entry is titled with its index in the table, so the ones that are kept can be traced
    // back to their rows.
    list += "#EXTINF:-1," + std::to_string(index) + "\n" + cases[index].line + "\n";
  }
  writeFile(folder / "list.m3u", list);
  const auto keptIndexes = [](const PlaylistLoader::Result& result) {
    std::vector<std::size_t> kept;
    if (result.entries) {
      for (const auto& entry : *result.entries) kept.push_back(std::stoul(entry.name));
    }
    return kept;
  };
  const std::vector<std::size_t> fromWeb = keptIndexes(fetch(list));
  const std::vector<std::size_t> fromFile = keptIndexes(readFile(folder / "list.m3u"));
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(cases[index].line);
    // The count must be exactly 1, so a line that should be kept also fails the test if it is
    // listed twice.
    EXPECT_EQ(std::ranges::count(fromWeb, index) == 1, cases[index].fromWeb) << "from the web";
    EXPECT_EQ(std::ranges::count(fromFile, index) == 1, cases[index].fromFile) << "from a file";
  }

  // A list of nothing else is a list with nothing to play.
  const auto onlyOthers = fetch("edl://" + clip.string() + ",0,1\n" + fileAddress(clip) + "\n");
  // A list whose lines are all dropped is reported as a failure, not as an empty list of entries.
  EXPECT_FALSE(onlyOthers.entries);
  EXPECT_EQ(onlyOthers.failure, "No playable address was found in the playlist.");
}
