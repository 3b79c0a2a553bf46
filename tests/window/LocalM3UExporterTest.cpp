/*
 * Exports a one-entry list to real files in a temporary folder and checks both the answer and what
 * is left on disk. The exporter queues its work on a ManualScheduler, so nothing is finished until
 * runPending is called. A result carries either a toast message or a failure description. The
 * tests hold the exporter to replacing a target as a whole or leaving it alone, with no extra
 * files in the folder either way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/fsuid.h>
#include <unistd.h>

#include "platform/ErrorText.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"
#include "window/localm3u/LocalM3UExporter.h"

namespace {

std::vector<PlaylistEntry> oneLink() {
  return {{Uuid::random(), "Uno", *Url::parse("https://tv.example/uno.m3u8"), std::nullopt, std::nullopt,
           std::nullopt}};
}

// The exact bytes expected. Missing logo, country and category leave no empty attributes behind.
const char* const oneLinkText = "#EXTM3U\n#EXTINF:-1 tvg-name=\"Uno\",Uno\nhttps://tv.example/uno.m3u8\n";

// Directory iteration has no fixed order, so the names are sorted to compare equal on each run.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// File permissions as an ordinary user meets them: root writes into
// read-only folders, so while the test runs as root this thread's file
// system identity is "nobody".
class ScopedOrdinaryUser {
public:
  // setfsuid returns the previous identity, which the destructor puts back. For an ordinary user
  // nothing is switched, and -1 tells the destructor to do nothing.
  ScopedOrdinaryUser() : previous_(::geteuid() == 0 ? ::setfsuid(65534) : -1) {}
  ~ScopedOrdinaryUser() {
    if (previous_ >= 0) ::setfsuid(static_cast<uid_t>(previous_));
  }
  ScopedOrdinaryUser(const ScopedOrdinaryUser&) = delete;
  ScopedOrdinaryUser& operator=(const ScopedOrdinaryUser&) = delete;

private:
  int previous_;
};

class LocalM3UExporterTest : public ::testing::Test {
protected:
  // The callback writes to a local variable, so the queued work has to run before this returns. An
  // empty result means that the exporter never answered.
  std::optional<LocalM3UExporter::Result> exportTo(const std::filesystem::path& file) {
    std::optional<LocalM3UExporter::Result> result;
    exporter.exportEntries(oneLink(), file, [&](LocalM3UExporter::Result r) { result = std::move(r); });
    scheduler.runPending();
    return result;
  }

  TemporaryDirectory folder;
  ManualScheduler scheduler;
  // Declared after the scheduler it refers to, so it is built later and destroyed earlier.
  LocalM3UExporter exporter{scheduler};
};

}  // namespace

TEST_F(LocalM3UExporterTest, ReplacesAnExistingFileWholeAndNamesItInTheToast) {
  const auto target = folder / "Velmora 2026-12-17.m3u";
  // Much longer than the new text, so writing over it without cutting it off would leave a tail of
  // x behind.
  writeFile(target, std::string(10000, 'x'));
  const auto result = exportTo(target);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->toastMessage, "Exported: Velmora 2026-12-17.m3u");
  EXPECT_FALSE(result->failureDescription);
  EXPECT_EQ(readFile(target), oneLinkText);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Velmora 2026-12-17.m3u"});
}

TEST_F(LocalM3UExporterTest, AReplacedFileKeepsItsPermissions) {
  const auto target = folder / "private.m3u";
  writeFile(target, "old list\n");
  // Read and write for the owner only, narrower than the usual default, so a new file with default
  // permissions would be noticed.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(exportTo(target)->toastMessage);
  EXPECT_EQ(readFile(target), oneLinkText);
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LocalM3UExporterTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  const auto elsewhere = folder / "elsewhere.txt";
  writeFile(elsewhere, "keep");
  // Writing through the link would change elsewhere.txt; replacing the link itself leaves that
  // file as it was.
  std::filesystem::create_symlink(elsewhere, folder / "list.m3u");
  ASSERT_TRUE(exportTo(folder / "list.m3u")->toastMessage);
  EXPECT_EQ(readFile(elsewhere), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "list.m3u"));
  EXPECT_EQ(readFile(folder / "list.m3u"), oneLinkText);
}

TEST_F(LocalM3UExporterTest, AFailedWriteLeavesTheTargetUntouched) {
  const auto readOnly = folder / "read-only";
  std::filesystem::create_directory(readOnly);
  const auto target = readOnly / "list.m3u";
  writeFile(target, "old list\n");
  // Mode 0555: files in the folder can be listed and opened, but none can be created, renamed or
  // removed.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
  std::optional<LocalM3UExporter::Result> result;
  {
    // The identity applies to this thread only and lasts until the block ends, which covers
    // queueing the export and running it.
    ScopedOrdinaryUser ordinaryUser;
    result = exportTo(target);
  }
  // Comes after the block because changing the mode needs the folder owner's identity. Write
  // access is needed again for the folder's contents to be deleted.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->toastMessage);
  EXPECT_EQ(result->failureDescription, englishErrnoSentence(EACCES));
  EXPECT_EQ(readFile(target), "old list\n");
  EXPECT_EQ(namesIn(readOnly), std::vector<std::string>{"list.m3u"});
}

TEST_F(LocalM3UExporterTest, AFolderAtTheTargetIsAFailure) {
  std::filesystem::create_directory(folder / "list.m3u");
  // Shows that a failed export neither empties nor removes a folder in its way.
  writeFile(folder / "list.m3u" / "inside", "x");
  const auto result = exportTo(folder / "list.m3u");
  ASSERT_TRUE(result && result->failureDescription);
  EXPECT_FALSE(result->toastMessage);
  EXPECT_EQ(readFile(folder / "list.m3u" / "inside"), "x");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.m3u"});
}

TEST_F(LocalM3UExporterTest, NoAnswerOnceTheExporterIsGone) {
  bool answered = false;
  {
    LocalM3UExporter shortLived(scheduler);
    // The exporter is destroyed with its work still queued. Running the queue afterwards must not
    // call back, since the receiver may be gone by then too.
    shortLived.exportEntries(oneLink(), folder / "list.m3u", [&](LocalM3UExporter::Result) { answered = true; });
  }
  scheduler.runPending();
  EXPECT_FALSE(answered);
}
