/*
 * Takes the main window's local M3U links through import, add, edit, delete, clear, filtering,
 * playback and export, checking the saved entries, the model's messages and the files written.
 * Edits of the list and its filters take effect within the call, whereas import and export go
 * through scripted file panels and need turns of run() before their outcome can be seen. A panel's
 * answer is therefore set before the action that opens it. Destructive actions come in two steps,
 * a request that only records what is pending and a confirm or cancel that settles it. The last
 * tests check the display texts on their own.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScriptedSaveFileChooser.h"
#include "window/MainWindowStateFixture.h"
#include "window/localm3u/LocalM3UTexts.h"
#include "window/localm3u/M3UExportDestination.h"

using namespace std::chrono_literals;

namespace {

Url url(std::string_view text) { return *Url::parse(text); }

// Each call makes a new random id, so two entries with equal contents are still different links.
// The group comes before the country in the optional arguments.
PlaylistEntry entry(std::string name, std::string_view address, std::optional<std::string> group = std::nullopt,
                    std::optional<std::string> country = std::nullopt) {
  return {Uuid::random(), std::move(name), url(address), std::nullopt, std::move(group), std::move(country)};
}

// Builds what the add and edit calls take. It carries no id: adding gives the link a fresh one,
// and editing names the saved link separately.
LocalM3UItem item(std::string name, std::string_view address) {
  return {std::move(name), url(address), std::nullopt, std::nullopt, std::nullopt};
}

std::vector<std::string> names(const std::vector<PlaylistEntry>& entries) {
  std::vector<std::string> result;
  for (const auto& saved : entries) result.push_back(saved.name);
  return result;
}

// Binary mode keeps line endings untranslated, so an exported file can be compared byte for byte.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class MainWindowLocalM3UTest : public MainWindowStateFixture {
protected:
  MainWindowLocalM3UTest() { state.setLocalM3UExportChooser(savePanel); }

  // Saves `entries` in that order, newest first.
  void save(std::vector<PlaylistEntry> entries) {
    store.replaceAll(std::move(entries));
    run();
  }

  std::filesystem::path writeList(const std::string& name, const std::string& text) {
    const auto file = directory / name;
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // written out and the file closed before its path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  ScriptedSaveFileChooser savePanel{scheduler};
};

TEST_F(MainWindowLocalM3UTest, ACancelledImportKeepsTheLinksButHasClearedTheSearchTheFiltersAndTheAutomaticOpen) {
  save({entry("One", "http://example.com/one.m3u8"), entry("Two", "http://example.com/two.m3u8")});
  // Typing an address starts the wait for an automatic open, which the import has to cancel.
  state.editAddress("http://example.com/live.m3u8");
  state.channelSearch.set("one");
  state.selectedCountryCode.set("TR");
  state.selectedCategory.set("News");
  chooser.answer = std::nullopt;

  state.importLocalPlaylist();
  // Before the panel answers.
  EXPECT_EQ(chooser.shown.size(), 1u);
  EXPECT_EQ(chooser.shown.back().title, "Import M3U Playlist");
  EXPECT_EQ(state.channelSearch.get(), "");
  EXPECT_EQ(state.selectedCountryCode.get(), std::nullopt);
  EXPECT_EQ(state.selectedCategory.get(), std::nullopt);
  EXPECT_EQ(state.localM3UFilter().searchText.get(), "") << "the panel's filter follows the shared search";

  // Twice the delay is long enough for an automatic open that was still pending to have happened.
  // The same call lets the panel deliver its cancelled answer.
  run(MainWindowState::automaticOpenDelay * 2);
  EXPECT_EQ(model.currentURL.get(), std::nullopt) << "the pending automatic open was dropped";
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(model.errorMessage.get(), std::nullopt);
}

TEST_F(MainWindowLocalM3UTest, AFailedImportKeepsTheLinksAndTheModelSaysWhy) {
  save({entry("One", "http://example.com/one.m3u8")});
  // The list has a header and a title but no address line, so there is nothing to import and the
  // attempt counts as a failure, not as an empty list that would wipe the saved links.
  chooser.answer = Url::fromFilePath(writeList("nothing.m3u", "#EXTM3U\n#EXTINF:-1,No address\n").string());
  state.importLocalPlaylist();
  run();
  run();
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"One"}));
  ASSERT_TRUE(model.errorMessage.get());
  // Searching backwards from position 0 can only match at the very start, so this tests the prefix
  // and leaves the reason after it open.
  EXPECT_EQ(model.errorMessage.get()->rfind("Could not import playlist: ", 0), 0u) << *model.errorMessage.get();
}

TEST_F(MainWindowLocalM3UTest, AnImportReplacesEveryLinkInFileOrder) {
  save({entry("Old", "http://example.com/old.m3u8")});
  // The first and third links share one address. An import keeps both, whereas adding a single
  // link drops the older one of the same address.
  chooser.answer = Url::fromFilePath(writeList("list.m3u",
                                               "#EXTM3U\n#EXTINF:-1,Zulu\nhttp://example.com/z.m3u8\n"
                                               "#EXTINF:-1,Alpha\nhttp://example.com/a.m3u8\n"
                                               "#EXTINF:-1,Zulu again\nhttp://example.com/z.m3u8\n")
                                         .string());
  state.importLocalPlaylist();
  run();
  run();
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"Zulu", "Alpha", "Zulu again"}))
      << "as the file has them, duplicates included";
}

TEST_F(MainWindowLocalM3UTest, AddDropsTheOlderLinkOfTheSameAddressButEditReplacesInPlaceById) {
  save({entry("First", "http://example.com/a.m3u8"), entry("Second", "http://example.com/b.m3u8"),
        entry("Third", "http://example.com/c.m3u8")});

  state.requestAddLocalEntry();
  EXPECT_TRUE(state.isAddingNewLocalEntry.get());
  // The new link has the address of "Second", so that one goes and the new one is put in front:
  // First, Second, Third becomes New B, First, Third.
  state.addLocalEntry(item("New B", "http://example.com/b.m3u8"));
  state.addSheetClosed();
  EXPECT_FALSE(state.isAddingNewLocalEntry.get());
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"New B", "First", "Third"}));
  const Uuid newId = store.entries->front().id;
  EXPECT_NE(newId, Uuid()) << "a fresh id";

  // A copy, not a reference, because the edit below changes the stored entry while the test still
  // needs the original id.
  const PlaylistEntry third = store.entries->back();
  state.requestEditLocalEntry(third);
  EXPECT_EQ(state.editingLocalEntry.get(), third);
  // The new address is the one "First" already has. Adding such a link would remove "First", but
  // an edit finds its target by id alone and leaves the other links as they are.
  LocalM3UItem edited = item("Third, now A", "http://example.com/a.m3u8");
  edited.countryCode = "TR";
  edited.category = "News";
  state.editLocalEntry(third.id, edited);
  state.editSheetClosed();
  EXPECT_EQ(state.editingLocalEntry.get(), std::nullopt);
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"New B", "First", "Third, now A"}))
      << "in place, and the other link of that address stays";
  const PlaylistEntry& saved = store.entries->back();
  EXPECT_EQ(saved.id, third.id);
  EXPECT_EQ(saved.countryCode, "TR");
  // The item's category is stored as the entry's group title.
  EXPECT_EQ(saved.groupTitle, "News");

  state.editLocalEntry(Uuid::random(), item("Nobody", "http://example.com/x.m3u8"));
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"New B", "First", "Third, now A"}))
      << "an id no longer saved changes nothing";
}

TEST_F(MainWindowLocalM3UTest, DeleteRemovesThenShowsTheToastThenClearsThePendingLink) {
  const PlaylistEntry doomed = entry("Doomed <b>&", "http://example.com/d.m3u8");
  save({entry("Kept", "http://example.com/k.m3u8"), doomed});
  // Declared before the connections, so it is destroyed after them and no connected callback can
  // outlive the log it writes to.
  std::vector<std::string> log;
  std::vector<ScopedConnection> connections;
  // Notes how many links are left and whether the deletion is still pending at that moment.
  // "stored 1 pending" thus shows that the link is removed before the pending value is cleared.
  connections.emplace_back(store.entries.signalChanged().connect([&](const auto&, const auto& entries) {
    log.push_back("stored " + std::to_string(entries.size()) +
                  (state.deletingLocalEntry->has_value() ? " pending" : " none"));
  }));
  connections.emplace_back(model.toastMessage.signalChanged().connect([&](const auto&, const auto& message) {
    if (message) log.push_back("toast " + *message);
  }));
  connections.emplace_back(state.deletingLocalEntry.signalChanged().connect([&](const auto&, const auto& pending) {
    log.push_back(pending ? "pending " + pending->name : std::string("cleared"));
  }));

  state.requestDeleteLocalEntry(doomed);
  // The name goes into the title as it is, with its markup characters unescaped.
  EXPECT_EQ(LocalM3UTexts::deleteAlertTexts(state.deletingLocalEntry.get()).title, "Delete \"Doomed <b>&\"?");
  state.confirmDeleteLocalEntry();
  EXPECT_EQ(log, (std::vector<std::string>{"pending Doomed <b>&", "stored 1 pending", "toast Removed: Doomed <b>&",
                                           "cleared"}));
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"Kept"}));

  log.clear();
  // The first confirmation cleared the pending link, so this one must not store, show a toast or
  // signal anything.
  state.confirmDeleteLocalEntry();
  EXPECT_TRUE(log.empty()) << "with nothing pending, Delete does nothing";
  state.requestDeleteLocalEntry(store.entries->front());
  state.cancelDeleteLocalEntry();
  EXPECT_EQ(log, (std::vector<std::string>{"pending Kept", "cleared"}));
  EXPECT_EQ(names(store.entries.get()), (std::vector<std::string>{"Kept"}));
}

TEST_F(MainWindowLocalM3UTest, ClearEmptiesTheLinksOnlyWhenConfirmed) {
  save({entry("One", "http://example.com/one.m3u8")});
  // The request only raises the question. The links survive it and the cancel, and go only with
  // the confirm further down.
  state.requestClearLocalEntries();
  EXPECT_TRUE(state.confirmingLocalClear.get());
  state.cancelClearLocalEntries();
  EXPECT_FALSE(state.confirmingLocalClear.get());
  EXPECT_EQ(store.entries->size(), 1u);
  state.requestClearLocalEntries();
  state.confirmClearLocalEntries();
  EXPECT_FALSE(state.confirmingLocalClear.get());
  EXPECT_TRUE(store.entries->empty());
  EXPECT_EQ(model.toastMessage.get(), std::nullopt) << "no toast";
}

TEST_F(MainWindowLocalM3UTest, TheSharedSearchAndFiltersPickTheShownLinks) {
  // Each link tests one way to match: the first has the word in its name and group, the second
  // only in its address, and the third only in its group.
  save({entry("BBC News", "http://example.com/1.m3u8", "News", "GB"),
        entry("Sports", "http://example.com/news.m3u8", std::nullopt, "TR"),
        entry("Film", "http://example.com/3.m3u8", "news extra")});
  // Reads the filter's result afresh on each call, so the same lambda shows the effect of every
  // later change.
  const auto shown = [&] {
    std::vector<std::string> result;
    const auto& current = state.localM3UFilter().result.get();
    for (std::size_t row = 0; row < current.shownCount(); ++row) result.push_back(current.shownEntry(row).name);
    return result;
  };
  // The spaces around the word and its case are ignored, so "  NEWS " finds "News" and "news
  // extra".
  state.channelSearch.set("  NEWS ");
  EXPECT_EQ(shown(), (std::vector<std::string>{"BBC News", "Film"})) << "name or category, never the address";
  state.selectedCountryCode.set("GB");
  EXPECT_EQ(shown(), (std::vector<std::string>{"BBC News"}));
  // Set on the panel's filter and read back from the shared state. The cancelled import test
  // covers the other direction, so the two must stay tied both ways.
  state.localM3UFilter().selectedCategory.set("News");
  EXPECT_EQ(state.selectedCategory.get(), "News") << "a menu's choice reaches the shared state";
  EXPECT_EQ(LocalM3UTexts::countLine(state.localM3UFilter().result->shownCount(), store.entries->size()),
            "CHANNELS  \u00B7  1 / 3");
}

TEST_F(MainWindowLocalM3UTest, ARowPlaysItsLinkLiveUnderItsName) {
  const PlaylistEntry link = entry("My Channel", "http://example.com/live.m3u8");
  save({link});
  // Playing a saved link marks the stream as live and takes the title from the link's name, all
  // before the call returns.
  state.playLocalEntry(link);
  EXPECT_EQ(model.currentURL.get(), link.url);
  EXPECT_TRUE(state.isCurrentAddress(link.url));
  EXPECT_TRUE(model.isLiveStream.get());
  EXPECT_EQ(model.title.get(), "My Channel");
}

TEST_F(MainWindowLocalM3UTest, NothingSavedMeansNoExportPanel) {
  state.exportLocalPlaylistAsM3U();
  // Gives a panel that was merely queued the chance to appear, so the empty list means that none
  // was asked for.
  run();
  EXPECT_TRUE(savePanel.shown.empty());
}

TEST_F(MainWindowLocalM3UTest, AnExportWritesTheFileAndATypedNameGetsTheExtension) {
  save({entry("One", "http://example.com/one.m3u8")});
  // Typed without an extension. The export completes it to "Evening.m3u", which is the name used
  // for both the file and the toast.
  savePanel.answer = directory / "Evening";
  state.exportLocalPlaylistAsM3U();
  // The panel is already recorded as shown here, but its answer and the writing need the turns
  // further down.
  ASSERT_EQ(savePanel.shown.size(), 1u);
  EXPECT_EQ(savePanel.shown[0].title, "Export Local M3U Playlist");
  EXPECT_EQ(savePanel.shown[0].acceptLabel, "Export");
  EXPECT_EQ(savePanel.shown[0].proposedName, defaultExportM3UFilename());
  run();
  run();
  EXPECT_EQ(readFile(directory / "Evening.m3u"), "#EXTM3U\n#EXTINF:-1 tvg-name=\"One\",One\nhttp://example.com/one.m3u8\n");
  EXPECT_EQ(model.toastMessage.get(), "Exported: Evening.m3u");
  EXPECT_FALSE(std::filesystem::exists(directory / "Evening"));
}

TEST_F(MainWindowLocalM3UTest, AnExistingFileOfTheCompletedNameIsReplacedOnlyOnceConfirmed) {
  save({entry("One", "http://example.com/one.m3u8")});
  // The file exists under the completed name, not under the typed "Evening". The panel is answered
  // with a path that does not exist, so the question about replacing has to come from the window's
  // state after the extension is added.
  writeList("Evening.m3u", "old");
  savePanel.answer = directory / "Evening";
  state.exportLocalPlaylistAsM3U();
  run();
  run();
  EXPECT_EQ(state.confirmingExportReplacement.get(), directory / "Evening.m3u");
  EXPECT_EQ(readFile(directory / "Evening.m3u"), "old");
  state.cancelExportReplacement();
  run();
  EXPECT_EQ(readFile(directory / "Evening.m3u"), "old");
  EXPECT_EQ(model.toastMessage.get(), std::nullopt);

  // The scripted answer is still set, so the second export meets the same existing file and asks
  // again.
  state.exportLocalPlaylistAsM3U();
  run();
  run();
  ASSERT_TRUE(state.confirmingExportReplacement.get());
  state.confirmExportReplacement();
  EXPECT_EQ(state.confirmingExportReplacement.get(), std::nullopt);
  // One turn is given here, against two after an export, because no panel has to answer first.
  run();
  EXPECT_EQ(readFile(directory / "Evening.m3u").rfind("#EXTM3U\n", 0), 0u);
  EXPECT_EQ(model.toastMessage.get(), "Exported: Evening.m3u");
}

TEST_F(MainWindowLocalM3UTest, AFailedWriteAsksForTheAlertAndShowsNoToast) {
  save({entry("One", "http://example.com/one.m3u8")});
  // The parent folder does not exist and the export does not create it, so the write fails. The
  // message is only required to be non-empty, as its wording is not fixed here.
  savePanel.answer = directory / "missing folder" / "list.m3u";
  state.exportLocalPlaylistAsM3U();
  run();
  run();
  ASSERT_TRUE(state.exportFailureMessage.get());
  EXPECT_FALSE(state.exportFailureMessage.get()->empty());
  EXPECT_EQ(model.toastMessage.get(), std::nullopt);
  state.dismissExportFailure();
  EXPECT_EQ(state.exportFailureMessage.get(), std::nullopt);
}

// The optional parts of a link and the second line its row should show, where an expected nullopt
// means no line at all.
struct MetadataCase {
  const char* name;
  std::optional<std::string> country;
  std::optional<std::string> group;
  std::optional<std::string> expected;
};

class PlaylistEntryMetadataTest : public testing::TestWithParam<MetadataCase> {};

TEST_P(PlaylistEntryMetadataTest, GivesTheRowsSecondLine) {
  // The case lists the country before the group while entry() takes the group first, so the two
  // are passed crosswise.
  PlaylistEntry link = entry("Name", "http://example.com/a.m3u8", GetParam().group, GetParam().country);
  EXPECT_EQ(LocalM3UTexts::playlistEntryMetadata(link), GetParam().expected);
}

// An empty group counts as none: "US" with "" gives just "United States", and "" alone gives no
// line. A code without a known country name, such as "QQ", is shown as it is, and a group keeps
// its underscores and markup characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistEntryMetadataTest,
    testing::Values(MetadataCase{"CountryAndGroup", "TR", "News", "Turkey  \u00B7  News"},
                    MetadataCase{"CountryAndEmptyGroup", "US", "", "United States"},
                    MetadataCase{"CountryWithoutName", "QQ", std::nullopt, "QQ"},
                    MetadataCase{"GroupAlone", std::nullopt, "Sports_HD <b>", "Sports_HD <b>"},
                    MetadataCase{"EmptyGroupAlone", std::nullopt, "", std::nullopt},
                    MetadataCase{"Nothing", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalM3UTextsTest, TheButtonAndTheAlertsReadExactly) {
  // The label depends on the number passed: 0 offers to choose a file, and 3 offers to change it.
  EXPECT_EQ(LocalM3UTexts::fileButtonLabel(0), "Choose M3U File\u2026");
  EXPECT_EQ(LocalM3UTexts::fileButtonLabel(3), "Change M3U File\u2026");
  // With no link given, the alert falls back to a general wording instead of quoting an empty
  // name.
  const auto none = LocalM3UTexts::deleteAlertTexts(std::nullopt);
  EXPECT_EQ(none.title, "Delete Channel?");
  EXPECT_EQ(none.message, "Are you sure you want to delete this channel? This action cannot be undone.");
  const auto named = LocalM3UTexts::deleteAlertTexts(entry("A \"B\"", "http://example.com/a.m3u8"));
  // Quotes inside a name are not escaped, so they stand directly beside the ones the text adds.
  EXPECT_EQ(named.title, "Delete \"A \"B\"\"?");
  EXPECT_EQ(named.message,
            "Are you sure you want to delete \"A \"B\"\" from Local M3U? This action cannot be undone.");
  // The counts are written as plain digits, without a thousands separator.
  EXPECT_EQ(LocalM3UTexts::countLine(1234, 5678), "CHANNELS  \u00B7  1234 / 5678");
}

}  // namespace
