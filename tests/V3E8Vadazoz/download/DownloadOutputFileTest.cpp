#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "V3E8Vadazoz/download/DownloadOutputFile.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

namespace {

using Bytes = DownloadOutputFile::Bytes;
using Outcome = std::optional<std::string>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class DownloadOutputFileTest : public ::testing::Test {
protected:
  // The result is a variant, so the file is moved out of it; with another alternative inside,
  // std::get throws and ends the test.
  DownloadOutputFile create() {
    auto creation = DownloadOutputFile::create(clock, folder.path(), "Clip", "ts");
    EXPECT_TRUE(std::holds_alternative<DownloadOutputFile>(creation));
    return std::get<DownloadOutputFile>(std::move(creation));
  }
  // Records each completion, in the order they run.
  DownloadOutputFile::Completion record(std::string name) {
    return [this, name](Outcome error) { completions.push_back(name + (error ? ": " + *error : "")); };
  }

  TemporaryDirectory folder;
  ManualScheduler clock;
  std::vector<std::string> completions;
};

}  // namespace

TEST_F(DownloadOutputFileTest, AppendsLandInOrderOneAtATimeOnAWorker) {
  auto file = create();
  clock.holdBackgroundWork();
  file.append(bytes("one "), record("one"));
  file.append(bytes("two "), record("two"));
  file.finish(record("finish"));
  // Queued after the finish, so it must write nothing, yet its completion still comes in turn,
  // with an error.
  file.append(bytes("late"), record("late"));
  // The caller's thread writes nothing, and only the first operation is under way.
  clock.runPending();
  EXPECT_EQ(clock.heldBackgroundWorkCount(), 1u);
  EXPECT_EQ(readFile(file.path()), "");
  clock.finishBackgroundWork();
  clock.runPending();
  EXPECT_EQ(readFile(file.path()), "one two ");
  EXPECT_EQ(completions, (std::vector<std::string>{"one", "two", "finish",
                                                   "late: An unknown error occurred."}));
}

// What a download appends before it drops the file: a kept segment, then
// one cut off; absent parts are not appended.
struct DropCase {
  const char* name;
  std::optional<std::string> kept;
  std::optional<std::string> cutOff;
  // The file afterwards; absent when it must be gone.
  std::optional<std::string> left;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class DownloadOutputFileDropTest : public DownloadOutputFileTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DownloadOutputFileDropTest, ADroppedFileKeepsOnlyWhatWasKeptAndReportsNothing) {
  const DropCase& drop = GetParam();
  const auto path = [&] {
    auto file = create();
    if (drop.kept) {
      file.append(bytes(*drop.kept), record("whole"));
      file.keepAppended();
    }
    if (drop.cutOff) file.append(bytes(*drop.cutOff), record("half"));
    clock.holdBackgroundWork();
    return file.path();
  }();
  clock.finishBackgroundWork();
  clock.runPending();
  if (drop.left) {
    EXPECT_EQ(readFile(path), *drop.left);
  } else {
    EXPECT_FALSE(std::filesystem::exists(path)) << "an empty file is left behind";
  }
  EXPECT_TRUE(completions.empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, DownloadOutputFileDropTest,
                         ::testing::Values(DropCase{"AfterAWholeSegment", "whole segment;", "half a seg",
                                                    "whole segment;"},
                                           DropCase{"InTheFirstSegment", std::nullopt, "half a seg", std::nullopt},
                                           DropCase{"BeforeAnyByte", std::nullopt, std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadOutputFileTest, ADroppedEmptyFileThatWasReplacedIsLeftAlone) {
  const std::filesystem::path moved = folder / "moved.ts";
  const auto path = [&] {
    auto file = create();
    clock.holdBackgroundWork();
    // The user moved the file away and put another one under its name.
    std::filesystem::rename(file.path(), moved);
    writeFile(file.path(), "");
    return file.path();
  }();
  clock.finishBackgroundWork();
  clock.runPending();
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(DownloadOutputFileTest, AFinishedFileIsLeftWhole) {
  // The finish completes inside the lambda, so the drop happens to a closed file and must not
  // shorten it, although keepAppended() was not called.
  const auto path = [&] {
    auto file = create();
    file.append(bytes("all of it"), record("append"));
    file.finish(record("finish"));
    clock.runPending();
    return file.path();
  }();
  clock.runPending();
  EXPECT_EQ(readFile(path), "all of it");
  EXPECT_EQ(completions, (std::vector<std::string>{"append", "finish"}));
}
