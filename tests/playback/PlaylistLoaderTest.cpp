/*
 * Drives the playlist loader through its two ways in, an HTTP fetch and a local file, and checks
 * the entries or the failure text it reports. A scripted client supplies the response and a manual
 * scheduler runs the queued work, so the fixture's helpers turn the callback interface into plain
 * calls that return a result. Covered are text encodings, the 64 MB limits, the kinds of file
 * accepted, and running out of memory.
 */
#include <gtest/gtest.h>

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
      // Big-endian puts the high byte first: with two-byte units, U+00E9 uses shifts 8 and 0 and
      // gives 00 E9, while little-endian gives E9 00.
      const int shift = 8 * (bigEndian ? unitSize - 1 - byte : byte);
      bytes += static_cast<char>((unit >> shift) & 0xFF);
    }
  };
  // The mark goes through the same path as the text, so its byte order always matches what
  // follows.
  put(0xFEFF);
  for (const char32_t c : text) {
    // UTF-16 needs a surrogate pair above U+FFFF. For U+1F4FA the rest is 0xF4FA: its top bits,
    // 0x3D, give D83D and its low ten bits, 0xFA, give DCFA.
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
  PlaylistLoader::Result fetch(std::string body) {
    std::optional<PlaylistLoader::Result> result;
    // A test may call this several times; clearing the list makes index 0 below the request of
    // this call.
    http.pending.clear();
    loader.fetch(listAddress(), [&](PlaylistLoader::Result answer) { result = std::move(answer); });
    http.answer(0, std::move(body));
    // The completion writes to a local variable by reference, so the queued work has to run before
    // this helper returns.
    scheduler.runPending();
    EXPECT_TRUE(result) << "no completion";
    // EXPECT_TRUE does not stop the test, so a missing answer must still yield a result object
    // here.
    return result.value_or(PlaylistLoader::Result{});
  }
  PlaylistLoader::Result readFile(const std::filesystem::path& file) {
    std::optional<PlaylistLoader::Result> result;
    loader.readFile(*Url::fromFilePath(file.string()), [&](PlaylistLoader::Result answer) { result = std::move(answer); });
    scheduler.runPending();
    EXPECT_TRUE(result) << "no completion";
    return result.value_or(PlaylistLoader::Result{});
  }

  ManualScheduler scheduler;
  ScriptedHttpClient http;
  // Built from the two members above, so it must stay declared after them: members are created in
  // this order and destroyed in reverse.
  PlaylistLoader loader{http, scheduler};
};

}  // namespace

TEST_F(PlaylistLoaderTest, ListsWithAUnicodeByteOrderMarkAreReadInTheirForm) {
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
  // E9 followed by a line feed is not valid UTF-8, and in Latin-1 it is the letter U+00E9.
  ASSERT_TRUE(latin.entries);
  EXPECT_EQ(latin.entries->front().name, "Caf\u00E9");
}

TEST_F(PlaylistLoaderTest, ListRequestsCapTheirBody) {
  loader.fetch(listAddress(), [](PlaylistLoader::Result) {});
  ASSERT_EQ(http.pending.size(), 1u);
  // The request is never answered; only the limit it carries matters.
  EXPECT_EQ(http.pending[0].request.maximumBodySize, 64u * 1024 * 1024);
}

TEST_F(PlaylistLoaderTest, OnlyRegularFilesOfAtMost64MegabytesAreRead) {
  TemporaryDirectory folder;
  // A FIFO would block an ordinary open until a writer came; /dev/zero never ends.
  ASSERT_EQ(::mkfifo((folder / "fifo.m3u").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.m3u");
  // Sparse: it takes no room on the disk.
  writeFile(folder / "huge.m3u", "#EXTINF:-1,One\nhttp://h.example.com/1\n");
  // One byte over the limit, the smallest size that must be refused.
  std::filesystem::resize_file(folder / "huge.m3u", 64u * 1024 * 1024 + 1);
  writeFile(folder / "fine.m3u", "http://h.example.com/1\n");
  // A link is judged by its target: this one is read, while the link to a device is refused.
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
    // Entries and a failure text exclude each other: a result has entries exactly when the text is
    // empty.
    EXPECT_EQ(result.entries.has_value(), std::string(c.failure).empty());
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// Left out under AddressSanitizer, which reserves far more address space than the limit would
// allow.
TEST_F(PlaylistLoaderTest, AListThatNeedsMoreMemoryThanThereIsFailsAsTooLarge) {
  // A child process with little address space; the parse runs out of it on
  // one of its worker threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body stays under the 64 MB cap, yet its 48 MiB hold 25,165,824 lines of "a", each a
  // relative address. At 64 bytes per entry they would already fill the 1536 MiB. The child
  // reports through its exit code, since the outcome of a check made there would not reach the
  // parent.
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
