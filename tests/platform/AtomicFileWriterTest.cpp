/*
 * Checks that a file is replaced in one step by looking at the target and at the names left in its
 * folder after a success, after a refused write and after the writing process is killed. The
 * parameterised tests run once for each way of making the new file, while the kill test leaves
 * that argument to its default. Listing the folder is what would show a leftover working file, so
 * the tests start from an empty folder of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TemporaryDirectory.h"
#include "platform/AtomicFileWriter.h"

namespace {

using AtomicFileWriter::NewFile;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename());
  // A directory iterator gives names in no set order, so they are sorted to compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileWriterTest : public ::testing::TestWithParam<NewFile> {
protected:
  TemporaryDirectory folder;
};

}  // namespace

// Both ways to the new file give the same result.
TEST_P(AtomicFileWriterTest, ReplacesTheFileWholeKeepingItsPermissionsAndLeavesNothingElse) {
  const auto target = folder / "list.m3u";
  writeFile(target, std::string(10000, 'x'));
  // Read and write for the owner alone is narrower than a new file usually gets, so a replacement
  // with default permissions would show.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(AtomicFileWriter::replaceContents(target, "#EXTM3U\n", GetParam()), std::nullopt);
  EXPECT_EQ(readFile(target), "#EXTM3U\n");
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_EQ(AtomicFileWriter::replaceContents(folder / "new.m3u", "new\n", GetParam()), std::nullopt);
  EXPECT_EQ(readFile(folder / "new.m3u"), "new\n");
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"list.m3u", "new.m3u"}));
}

TEST_P(AtomicFileWriterTest, AFailedWriteLeavesTheFolderAsItWas) {
  std::filesystem::create_directory(folder / "list.m3u");
  // The result holds a value when the write failed, so true here means that a failure was
  // reported.
  EXPECT_TRUE(AtomicFileWriter::replaceContents(folder / "list.m3u", "#EXTM3U\n", GetParam()));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "list.m3u"));
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.m3u"});
  EXPECT_TRUE(AtomicFileWriter::replaceContents(folder / "missing" / "list.m3u", "#EXTM3U\n", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Ways, AtomicFileWriterTest,
                         ::testing::Values(NewFile::unnamedWhereSupported, NewFile::namedFromTheStart),
                         [](const auto& info) {
                           return info.param == NewFile::unnamedWhereSupported ? "Unnamed" : "Named";
                         });

// A write stopped half way, here by the file size limit whose signal ends
// the process, leaves no file of any name behind.
TEST(AtomicFileWriterKillTest, AWriteKilledHalfWayLeavesNothingBehind) {
  TemporaryDirectory folder;
  writeFile(folder / "list.m3u", "old\n");
  const std::string contents(1 << 20, 'x');
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGXFSZ dumps core, which this limit of zero prevents.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The limit is 65,536 bytes and the contents are 1,048,576, so the write must cross it. It is
    // set after the fork and so binds the child alone.
    const rlimit smallFiles{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &smallFiles);
    AtomicFileWriter::replaceContents(folder / "list.m3u", contents);
    // Reached when the write was not stopped. It ends the child without running destructors, which
    // would include the one of the folder shared with the parent, and the signal check below then
    // fails.
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.m3u"});
  EXPECT_EQ(readFile(folder / "list.m3u"), "old\n");
}
