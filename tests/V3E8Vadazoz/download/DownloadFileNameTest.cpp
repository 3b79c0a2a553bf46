/*
 * Pins down how a title becomes a file name and how that name becomes a file. safeFilename()
 * cleans and shortens the text, uniqueDestination() adds the first free number without touching
 * the disk, and DownloadOutputFile::create() claims such a name by making the file. The tests use
 * real temporary folders, since links and existing files decide the outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "V3E8Vadazoz/download/DownloadFileName.h"
#include "V3E8Vadazoz/download/DownloadOutputFile.h"
#include "platform/Text.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

using namespace DownloadFileName;

TEST(DownloadFileNameTest, SafeNamesReplaceForbiddenAndControlCharacters) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // White space at the ends is trimmed, while other control characters become hyphens even at the
  // end: "\n\t Clip \r\n" gives "Clip", but a final \x7F gives "-". The name with a zero byte
  // passes its length of 8, or the string would end at "nul". An invalid byte becomes U+FFFD,
  // which is EF BF BD in UTF-8.
  const std::vector<Case> cases{
      {"News: Live/Today", "News- Live-Today"},
      {"a\\b?c%d*e|f\"g<h>i", "a-b-c-d-e-f-g-h-i"},
      {"//", "--"},
      {"   ", "HLS Video"},
      {"", "HLS Video"},
      {"\n\t Clip \r\n", "Clip"},
      {"Cl\x01ip\x7F", "Cl-ip-"},
      {std::string("nul\0byte", 8), "nul-byte"},
      {"tab\tinside", "tab-inside"},
      {"caf\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
      {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(safeFilename(name), expected) << name;
}

TEST(DownloadFileNameTest, LongNamesKeepTheirFirstHundredCharactersWithinTheByteLimit) {
  const std::string ascii(150, 'x');
  EXPECT_EQ(safeFilename(ascii), std::string(100, 'x'));
  // 100 four-byte characters would be 400 bytes; the name must leave room for " NN.ext".
  std::string emoji;
  for (int i = 0; i < 150; ++i) emoji += "\xF0\x9F\x8E\xAC";
  const std::string cut = safeFilename(emoji);
  EXPECT_LE(cut.size(), maximumBaseBytes);
  // Each character here takes four bytes, so a remainder would mean a cut inside one.
  EXPECT_EQ(cut.size() % 4, 0u) << "a character was cut in two";
  EXPECT_EQ(Text::characterCount(cut), maximumBaseBytes / 4);
  // The longest suffix is a space, 20 digits and ".mp4", 25 bytes in all, which leaves 230 of the
  // 255 bytes for the name.
  EXPECT_LE((cut + " 18446744073709551615.mp4").size(), 255u);
}

TEST(DownloadFileNameTest, TheNextFreeNumberIsTakenAndNothingIsCreated) {
  TemporaryDirectory folder;
  EXPECT_EQ(uniqueDestination(folder.path(), "Clip", "ts"), folder / "Clip.ts");
  writeFile(folder / "Clip.ts", "one");
  writeFile(folder / "Clip 2.ts", "two");
  // Numbering starts at 2, as the plain name counts as the first.
  EXPECT_EQ(uniqueDestination(folder.path(), "Clip", "ts"), folder / "Clip 3.ts");
  EXPECT_FALSE(std::filesystem::exists(folder / "Clip 3.ts"));
  EXPECT_EQ(uniqueDestination(folder.path(), std::nullopt, "mp4"), folder / "HLS Video.mp4");
  EXPECT_EQ(uniqueDestination(folder.path(), "a/b", "mp4"), folder / "a-b.mp4");
  // A missing folder gives no destination at all, rather than a path that cannot be created.
  EXPECT_FALSE(uniqueDestination(folder / "missing", "Clip", "ts"));
}

TEST(DownloadFileNameTest, ALinkEvenADanglingOneIsATakenName) {
  TemporaryDirectory folder;
  // The link's target does not exist, so a test that follows links would call the name free.
  ASSERT_EQ(::symlink((folder / "nowhere").c_str(), (folder / "Clip.ts").c_str()), 0);
  EXPECT_EQ(uniqueDestination(folder.path(), "Clip", "ts"), folder / "Clip 2.ts");
}

TEST(DownloadFileNameTest, TheOutputFileNeverReplacesOrFollowsWhatExists) {
  TemporaryDirectory folder;
  writeFile(folder / "target", "keep me");
  ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "Clip.ts").c_str()), 0);
  writeFile(folder / "Clip 2.ts", "keep me too");
  ManualScheduler clock;
  auto creation = DownloadOutputFile::create(clock, folder.path(), "Clip", "ts");
  ASSERT_TRUE(std::holds_alternative<DownloadOutputFile>(creation));
  auto& file = std::get<DownloadOutputFile>(creation);
  EXPECT_EQ(file.path(), folder / "Clip 3.ts");
  // The outer optional tells whether the completion ran, the inner one whether it brought an
  // error.
  std::optional<std::optional<std::string>> appended;
  file.append({'a', 'b'}, [&](std::optional<std::string> error) { appended = std::move(error); });
  clock.runPending();
  ASSERT_TRUE(appended);
  EXPECT_FALSE(*appended);
  // Had the link been followed, the bytes would have landed in its target.
  EXPECT_EQ(readFile(folder / "target"), "keep me");
  EXPECT_EQ(readFile(folder / "Clip 2.ts"), "keep me too");
  EXPECT_EQ(readFile(folder / "Clip 3.ts"), "ab");

  EXPECT_TRUE(std::holds_alternative<DownloadOutputFile::FolderMissing>(
      DownloadOutputFile::create(clock, folder / "missing", "Clip", "ts")));
  // A file where the folder should be is a file error, not a missing folder.
  const auto notFolder = DownloadOutputFile::create(clock, folder / "target", "Clip", "ts");
  ASSERT_TRUE(std::holds_alternative<std::string>(notFolder));
  EXPECT_EQ(std::get<std::string>(notFolder), "The item is not a folder.");
}

TEST(DownloadFileNameTest, NamesNeverStartWithADot) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // The leading run of dots and spaces goes as a whole, so ". . .spaced" gives "spaced"; later
  // dots stay. A name with nothing left gets the default.
  const std::vector<Case> cases{
      {".", "HLS Video"},
      {"..", "HLS Video"},
      {" ... ", "HLS Video"},
      {".hidden", "hidden"},
      {"...three", "three"},
      {". . .spaced", "spaced"},
      {" .profile", "profile"},
      {"a.b.", "a.b."},
      {"Show 1.5", "Show 1.5"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(safeFilename(name), expected) << name;
  TemporaryDirectory folder;
  EXPECT_EQ(uniqueDestination(folder.path(), "..", "ts"), folder / "HLS Video.ts");
}
