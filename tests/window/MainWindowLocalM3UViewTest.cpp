/*
 * Drives a real main window through its saved-link panel and checks the outcome in the store, the
 * window's state and the widgets. The fixture presents the window, opens the sidebar and switches
 * to the panel, so a test starts with the panel mapped. A test then clicks a button, waits on the
 * main loop for the sheet, alert or row that follows, answers it, and waits until no modal is left
 * before it looks at the store. The store, model, temporary directory and import chooser come from
 * the rig, while the fixture adds the two choosers and the window that points at them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <giomm/listmodel.h>
#include <gtk/gtk.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/shortcuttrigger.h>

#include "platform/GLibPtr.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedSaveFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/KeyControllers.h"
#include "support/gtk/LongListRowInput.h"
#include "support/gtk/MainWindowRig.h"
#include "window/MainWindow.h"

using namespace std::chrono_literals;

namespace {

// Emits the signal directly, so the handlers have run by the time this returns. No pointer event
// is involved and GTK does not check that the button is visible or sensitive; a test that cares
// about that checks it itself.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
void click(SymbolButton& button) { clickSymbolButton(button); }

// Reads a string property by its GObject name. An unset property comes back as "", so a caller
// cannot tell it from an empty one.
std::string property(Gtk::MessageDialog& dialog, const char* name) {
  gchar* value = nullptr;
  // g_object_get hands over a fresh copy of the string, which the owning pointer below frees. The
  // property must hold a string, because the variadic call cannot check the type of the pointer;
  // the closing null ends the list.
  g_object_get(dialog.gobj(), name, &value, nullptr);
  const GCharPtr owned(value);
  return owned ? owned.get() : "";
}

// The real main window with the saved-link panel on show; the open and save
// panels are scripted, everything else is real.
class MainWindowLocalM3UViewTest : public ::testing::Test, protected MainWindowRig {
protected:
  // The order counts: the window joins its application before it is presented, has a size before
  // the sidebar opens, and shows the sidebar before a section button is clicked.
  MainWindowLocalM3UViewTest() {
    window.set_application(application);
    window.set_default_size(900, 600);
    window.present();
    // Presenting only asks for the window. The surface has no width until the main loop has run
    // the first layout.
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
    window.state().toggleSidebarFromButton();
    click(window.sidebar().sectionButton(PlayerSidebarSection::localM3U));
    runMainLoopUntil([&] { return panel().get_mapped(); });
  }
  // Runs before the members are destroyed, so the window leaves GTK's list of toplevels while the
  // store, the model and the scripted choosers still exist.
  ~MainWindowLocalM3UViewTest() override { window.destroy(); }

  LocalM3UPanelView& panel() { return window.sidebar().localM3UPanel(); }
  LocalM3UModals& modals() { return window.localM3UModals(); }

  // Waits until the sheet is mapped, not merely created. The reference belongs to the sheet on
  // show now, so call this again for each sheet that opens.
  LocalM3UItemEditView& awaitSheet() {
    EXPECT_TRUE(runMainLoopUntil([&] { return modals().shownSheet() && modals().shownSheet()->get_mapped(); }));
    return *modals().shownSheet();
  }
  Gtk::MessageDialog& awaitAlert() {
    EXPECT_TRUE(runMainLoopUntil([&] { return modals().shownAlert() && modals().shownAlert()->get_mapped(); }));
    return *modals().shownAlert();
  }
  // Looks at the panel's sheet, its alert and the window-wide modal together, since a modal can be
  // up in one place while the others are empty. Tests check the store and the request flags only
  // after this.
  bool awaitNoModal() {
    return runMainLoopUntil([&] { return !modals().shownSheet() && !modals().shownAlert() && !window.modals().shownModal(); });
  }
  // The shown row of `name`.
  LocalM3UChannelRow* awaitRow(const std::string& name) {
    // Stays null when no row turns up in time, so callers assert on the result.
    LocalM3UChannelRow* found = nullptr;
    runMainLoopUntil([&] {
      // A bound row may have no entry, hence the null check. The loop does not stop at a match:
      // with two rows of the same name the last one visited is returned.
      for (const auto& [row, item] : panel().rows().boundRows())
        if (row->entry() && row->entry()->name == name) found = row;
      return found != nullptr;
    });
    return found;
  }
  // Goes through the dialog's own button, which also proves that the button exists; calling
  // response() on the dialog would skip it. The assertion leaves only this helper, and needs it to
  // return void.
  static void press(Gtk::MessageDialog& dialog, int response) {
    auto* button = dialog.get_widget_for_response(response);
    ASSERT_NE(button, nullptr);
    click(*dynamic_cast<Gtk::Button*>(button));
  }

  // Both choosers are declared before the window, which receives their addresses. They are
  // therefore built first and destroyed after it.
  ScriptedSaveFileChooser savePanel;
  ScriptedFileChooser logoChooser;
  MainWindow window{{.model = model,
                     .videoArea = videoArea,
                     .faces = faces,
                     .localM3UStore = store,
                     .localM3UExportChooser = &savePanel,
                     .localM3ULogoChooser = &logoChooser}};
};

// Follows one link through its whole life: added, edited, kept after two refused deletions, then
// deleted. After each answer the request in the window's state must be reset as well as the dialog
// gone.
TEST_F(MainWindowLocalM3UViewTest, AddEditDeleteThroughTheRealSheetsAndAlerts) {
  EXPECT_EQ(panel().fileButtonLabel().get_text(), "Choose M3U File\u2026");
  EXPECT_TRUE(panel().emptyText().get_visible());
  EXPECT_FALSE(panel().list().get_visible());
  EXPECT_FALSE(panel().exportButton().get_visible());
  EXPECT_FALSE(panel().clearButton().get_visible());
  EXPECT_EQ(panel().addButton().get_tooltip_text(), "Add M3U8 Link");

  click(panel().addButton());
  auto& add = awaitSheet();
  EXPECT_EQ(add.titleLabel().get_text(), "Add M3U8 Link");
  EXPECT_EQ(add.get_transient_for(), &window);
  // The stored name loses the outer spaces but keeps the tag and the entity as typed. The country
  // code " tr " is likewise stored as "TR".
  add.nameEntry().set_text("  Canal <b>&amp; Uno  ");
  add.addressEntry().set_text("https://tv.example/uno.m3u8");
  add.countryCodeEntry().set_text(" tr ");
  click(add.saveButton());
  ASSERT_TRUE(awaitNoModal());
  EXPECT_FALSE(window.state().isAddingNewLocalEntry.get());
  ASSERT_EQ(store.entries->size(), 1u);
  EXPECT_EQ(store.entries->front().name, "Canal <b>&amp; Uno");
  EXPECT_EQ(store.entries->front().countryCode, "TR");
  EXPECT_EQ(panel().fileButtonLabel().get_text(), "Change M3U File\u2026");
  EXPECT_TRUE(panel().exportButton().get_visible());
  EXPECT_TRUE(panel().clearButton().get_visible());
  EXPECT_TRUE(panel().list().get_visible());
  EXPECT_EQ(panel().countLine().get_text(), "CHANNELS  \u00B7  1 / 1");

  LocalM3UChannelRow* row = awaitRow("Canal <b>&amp; Uno");
  ASSERT_NE(row, nullptr);
  // The name is about to change, so the id is what can tell an edit in place from a removal
  // followed by an addition.
  const Uuid id = store.entries->front().id;
  click(row->editButton());
  auto& edit = awaitSheet();
  EXPECT_EQ(edit.titleLabel().get_text(), "Edit M3U8 Link");
  EXPECT_EQ(edit.nameEntry().get_text(), "Canal <b>&amp; Uno");
  edit.nameEntry().set_text("Canal Dos");
  click(edit.saveButton());
  ASSERT_TRUE(awaitNoModal());
  EXPECT_EQ(window.state().editingLocalEntry.get(), std::nullopt);
  ASSERT_EQ(store.entries->size(), 1u);
  EXPECT_EQ(store.entries->front().id, id) << "edited in place";
  EXPECT_EQ(store.entries->front().name, "Canal Dos");

  // Found again under the new name; the wait gives the list time to catch up with the edit.
  row = awaitRow("Canal Dos");
  ASSERT_NE(row, nullptr);
  click(row->deleteButton());
  auto& confirm = awaitAlert();
  EXPECT_EQ(property(confirm, "text"), "Delete \"Canal Dos\"?");
  EXPECT_EQ(property(confirm, "secondary-text"),
            "Are you sure you want to delete \"Canal Dos\" from Local M3U? This action cannot be undone.");
  press(confirm, Gtk::ResponseType::CANCEL);
  ASSERT_TRUE(awaitNoModal());
  EXPECT_EQ(window.state().deletingLocalEntry.get(), std::nullopt);
  EXPECT_EQ(store.entries->size(), 1u);

  // The cancelled deletion left the store alone, so the same row can be clicked again.
  click(row->deleteButton());
  auto& again = awaitAlert();
  // Any way of closing counts: the window's close button answers DELETE_EVENT.
  again.response(Gtk::ResponseType::DELETE_EVENT);
  ASSERT_TRUE(awaitNoModal());
  EXPECT_EQ(window.state().deletingLocalEntry.get(), std::nullopt);
  EXPECT_EQ(store.entries->size(), 1u);

  row = awaitRow("Canal Dos");
  ASSERT_NE(row, nullptr);
  click(row->deleteButton());
  // Response 1 is the button that carries out the deletion. Cancel and DELETE_EVENT both left the
  // entry in place above.
  press(awaitAlert(), 1);
  ASSERT_TRUE(awaitNoModal());
  EXPECT_TRUE(store.entries->empty());
  EXPECT_EQ(model.toastMessage.get(), "Removed: Canal Dos");
  EXPECT_TRUE(panel().emptyText().get_visible());
}

// Covers the alert that empties the list, and a name that would be read as markup if the dialog
// allowed it.
TEST_F(MainWindowLocalM3UViewTest, ClearAsksFirstAndANameWithMarkupShowsVerbatim) {
  store.replaceAll({{Uuid::random(), "<b>Bold</b> & _under", *Url::parse("http://example.com/a.m3u8"), std::nullopt,
                     std::nullopt, std::nullopt},
                    {Uuid::random(), "Second", *Url::parse("http://example.com/b.m3u8"), std::nullopt, std::nullopt,
                     std::nullopt}});
  LocalM3UChannelRow* row = awaitRow("<b>Bold</b> & _under");
  ASSERT_NE(row, nullptr);
  click(row->deleteButton());
  auto& named = awaitAlert();
  EXPECT_EQ(property(named, "text"), "Delete \"<b>Bold</b> & _under\"?");
  // With markup on, the tags would vanish into bold text and the bare ampersand would be a parse
  // error. Both the heading and the secondary text must have it off.
  EXPECT_FALSE(named.property_use_markup().get_value());
  EXPECT_FALSE(named.property_secondary_use_markup().get_value());
  named.response(Gtk::ResponseType::CANCEL);
  ASSERT_TRUE(awaitNoModal());

  click(panel().clearButton());
  auto& clear = awaitAlert();
  EXPECT_EQ(property(clear, "text"), "Delete All Local M3U8 Links?");
  EXPECT_EQ(property(clear, "secondary-text"),
            "This permanently deletes every saved local M3U8 link. This action cannot be undone.");
  ASSERT_NE(clear.get_widget_for_response(Gtk::ResponseType::CANCEL), nullptr);
  EXPECT_TRUE(clear.get_widget_for_response(1)->has_css_class("destructive-action"));
  // Closing the alert counts as a refusal, so both entries stay and the flag is reset; the next
  // click must be able to raise it again.
  clear.response(Gtk::ResponseType::DELETE_EVENT);
  ASSERT_TRUE(awaitNoModal());
  EXPECT_FALSE(window.state().confirmingLocalClear.get());
  EXPECT_EQ(store.entries->size(), 2u);

  click(panel().clearButton());
  press(awaitAlert(), 1);
  ASSERT_TRUE(awaitNoModal());
  EXPECT_TRUE(store.entries->empty());
  EXPECT_FALSE(window.state().confirmingLocalClear.get());
}

TEST_F(MainWindowLocalM3UViewTest, ARowsPlayMakesItTheCurrentRow) {
  const auto clip = directory.path() / "Clip.mp4";
  // This test writes neither file: it looks at the address the model takes and at the marks on the
  // rows, not at the picture.
  store.replaceAll({{Uuid::random(), "Clip", *Url::fromFilePath(clip.string()), std::nullopt, "Films", "US"},
                    {Uuid::random(), "Other", *Url::fromFilePath((directory.path() / "Other.mp4").string()),
                     std::nullopt, std::nullopt, std::nullopt}});
  LocalM3UChannelRow* row = awaitRow("Clip");
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->isCurrent());
  clickRow(*row);
  EXPECT_EQ(model.currentURL.get(), Url::fromFilePath(clip.string()));
  // A saved link is played as a live stream even when it points to a local file.
  EXPECT_TRUE(model.isLiveStream.get());
  // The model has changed as soon as the row is clicked, but the row's mark is waited for on the
  // main loop.
  EXPECT_TRUE(runMainLoopUntil([&] { return row->isCurrent(); }));
  EXPECT_TRUE(row->has_css_class("current"));
  LocalM3UChannelRow* other = awaitRow("Other");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->isCurrent());
}

TEST_F(MainWindowLocalM3UViewTest, EscapeCancelsTheSheet) {
  click(panel().addButton());
  auto& sheet = awaitSheet();
  // Both fields hold acceptable values, so an empty store afterwards shows that the sheet was
  // cancelled and not that saving was refused.
  sheet.nameEntry().set_text("Never saved");
  sheet.addressEntry().set_text("https://tv.example/never.m3u8");
  // Takes the action bound to the key from the sheet and activates it directly, so the test needs
  // no key event and no keyboard focus.
  GtkShortcutAction* escape = shortcutAction(sheet, "Escape");
  ASSERT_NE(escape, nullptr);
  gtk_shortcut_action_activate(escape, GTK_SHORTCUT_ACTION_EXCLUSIVE, GTK_WIDGET(sheet.gobj()), nullptr);
  ASSERT_TRUE(awaitNoModal());
  EXPECT_FALSE(window.state().isAddingNewLocalEntry.get());
  EXPECT_TRUE(store.entries->empty());
}

// Three modals are wanted before the main loop has run once. They must appear one at a time: the
// recording error, the add sheet, then the clearing alert.
TEST_F(MainWindowLocalM3UViewTest, TheRecordingAlertsComeBeforeTheSheets) {
  window.recorder().errorMessage.set("Capture failed.");
  window.state().requestAddLocalEntry();
  window.state().requestClearLocalEntries();
  ASSERT_TRUE(runMainLoopUntil([&] { return window.modals().shownModal().has_value(); }));
  EXPECT_EQ(window.modals().shownModal(), 0u) << "the recording error first";
  EXPECT_EQ(modals().shownSheet(), nullptr);
  ASSERT_NE(window.recordingAlerts().shownAlert(), nullptr);
  window.recordingAlerts().shownAlert()->response(Gtk::ResponseType::OK);
  auto& sheet = awaitSheet();
  EXPECT_EQ(window.modals().shownModal(), 2u) << "then the add sheet, alone";
  EXPECT_EQ(modals().shownAlert(), nullptr);
  // Cancelling the sheet is enough to bring up the alert. The request made at the start is still
  // standing and is not repeated here.
  click(sheet.cancelButton());
  auto& clear = awaitAlert();
  EXPECT_EQ(property(clear, "text"), "Delete All Local M3U8 Links?");
  clear.response(Gtk::ResponseType::CANCEL);
  ASSERT_TRUE(awaitNoModal());
}

// Sends a list through the real writer and reader. The order of the entries and their fields must
// survive; the ids are not compared.
TEST_F(MainWindowLocalM3UViewTest, AnExportedListImportsBackToTheSameList) {
  const auto logo = directory.path() / "logo.png";
  // A list read from disk keeps only the local files that are there.
  writeFile(directory.path() / "My Clip.mp4", "clip");
  // The entries carry what is easily lost in the format: quotation marks, a comma inside a group,
  // an escaped space and a query in an address, an empty group, and a file name with a space. The
  // logo is not written to disk, yet its address must come back.
  std::vector<PlaylistEntry> saved = {
      {Uuid::random(), "Canal \"Uno\"", *Url::parse("https://tv.example/a%20b.m3u8?x=1"), Url::fromFilePath(logo.string()),
       "News, Sports", "TR"},
      {Uuid::random(), "Empty group", *Url::parse("http://tv.example/two.m3u8"), std::nullopt, "", std::nullopt},
      {Uuid::random(), "Local clip", *Url::fromFilePath((directory.path() / "My Clip.mp4").string()), std::nullopt,
       std::nullopt, "US"},
  };
  store.replaceAll(saved);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().exportButton().get_visible(); }));
  // The chosen name has no extension. The toast and the import below expect "Round Trip.m3u", so
  // the export adds it.
  savePanel.answer = directory.path() / "Round Trip";
  click(panel().exportButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return model.toastMessage.get() == "Exported: Round Trip.m3u"; }));
  ASSERT_EQ(savePanel.shown.size(), 1u);
  EXPECT_EQ(savePanel.shown[0].title, "Export Local M3U Playlist");

  // Emptied first, so that a size of three can only come from the import.
  store.removeAll();
  chooser.answer = Url::fromFilePath((directory.path() / "Round Trip.m3u").string());
  click(panel().fileButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return store.entries->size() == saved.size(); }));
  for (std::size_t index = 0; index < saved.size(); ++index) {
    const PlaylistEntry& expected = saved[index];
    const PlaylistEntry& imported = (*store.entries)[index];
    SCOPED_TRACE(expected.name);
    // The writer turns a double quotation mark into an apostrophe.
    EXPECT_EQ(imported.name, index == 0 ? "Canal 'Uno'" : expected.name);
    EXPECT_EQ(imported.url, expected.url);
    EXPECT_EQ(imported.logoURL, expected.logoURL);
    // The reader takes an attribute with an empty value as absent.
    EXPECT_EQ(imported.groupTitle, expected.groupTitle == "" ? std::nullopt : expected.groupTitle);
    EXPECT_EQ(imported.countryCode, expected.countryCode);
  }
}

TEST_F(MainWindowLocalM3UViewTest, AFailedImportsErrorWrapsInsideTheColumnOnEitherPanel) {
  // Measures with no height given (-1) and returns the least width the widget can live with.
  const auto minimumWidth = [](Gtk::Widget& widget) {
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    return minimum;
  };
  // Taken before any error is shown, as the width to compare with later.
  const int contentMinimum = minimumWidth(window.content());
  const auto list = directory.path() / "no addresses.m3u";
  // A title line with no address after it leaves nothing to import, so the file is refused.
  std::ofstream(list) << "#EXTM3U\n#EXTINF:-1,Nothing to play\n";
  chooser.answer = Url::fromFilePath(list.string());
  click(panel().fileButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return panel().errorLine().get_mapped(); }));

  // The labels are held by reference, so both cases read the live widgets. One failed import must
  // show on both panels; nothing is imported again for the second.
  struct Case {
    const char* name;
    PlayerSidebarSection section;
    Gtk::Label& errorLine;
  } cases[] = {
      {"Local M3U", PlayerSidebarSection::localM3U, panel().errorLine()},
      {"Network", PlayerSidebarSection::network, window.sidebar().networkPanel().errorCaption()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    click(window.sidebar().sectionButton(c.section));
    // Mapped is not enough: the number of lines depends on the width given to the label, which
    // comes with layout.
    ASSERT_TRUE(runMainLoopUntil([&] { return c.errorLine.get_mapped() && c.errorLine.get_width() > 0; }));
    // A label that insisted on a single line would raise the minimum width of the whole content
    // and push the column wider.
    EXPECT_EQ(minimumWidth(window.content()), contentMinimum) << "the error asks for no more width";
    EXPECT_EQ(window.sidebarColumn().get_width(), MainWindow::sidebarWidth);
    EXPECT_LE(c.errorLine.get_width(), MainWindow::sidebarWidth);
    EXPECT_GT(c.errorLine.get_layout()->get_line_count(), 1) << "the line wraps";
  }
}

}  // namespace
