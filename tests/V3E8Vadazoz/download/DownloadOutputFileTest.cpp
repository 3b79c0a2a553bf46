/*
 * Checks the order and the lifetime rules of the output file's queued writes. Appends and the
 * finish run one by one on a worker and report through completions on the scheduler, so the tests
 * hold and release that work to see each stage. Dropping the object early cuts the file back to
 * what was marked as kept, while a finished file stays as it is.
 */
#include <gtest/gtest.h>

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

TEST_F(DownloadOutputFileTest, ADroppedFileKeepsOnlyWhatWasKeptAndReportsNothing) {
  // The lambda ends the file's life while its path lives on, so the checks below see what dropping
  // it left behind.
  const auto path = [&] {
    auto file = create();
    file.append(bytes("whole segment;"), record("whole"));
    // Sets the point the file is cut back to: the first append lies before it, the second after
    // it.
    file.keepAppended();
    file.append(bytes("half a seg"), record("half"));
    clock.holdBackgroundWork();
    return file.path();
  }();
  clock.finishBackgroundWork();
  clock.runPending();
  EXPECT_EQ(readFile(path), "whole segment;");
  // Even the kept append reports nothing, as its completion would have run after the object was
  // gone.
  EXPECT_TRUE(completions.empty());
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
