/*
 * Opens the add and edit sheet for a local list entry over a parent window and works it through
 * its fields, buttons and key bindings. The fixture records saved items and counts close calls,
 * and a scripted chooser answers in place of a file dialog. A successful save hands over one item
 * and closes, a failed one keeps the sheet open with a message, and cancelling closes without
 * saving. The close callback is awaited through the main loop, after the sheet has already been
 * hidden.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <giomm/listmodel.h>
#include <gtk/gtk.h>
#include <gtkmm/shortcuttrigger.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/KeyControllers.h"
#include "window/localm3u/LocalM3UItemEditView.h"

namespace {

// A parent window and the sheet over it, recording what it hands back.
class LocalM3UItemEditViewTest : public ::testing::Test {
protected:
  // GTK is set up before the members' windows are made.
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();

  LocalM3UItemEditViewTest() { parent_.present(); }
  // The sheet goes first, while its parent window, the chooser and the lists its callbacks write
  // to still exist.
  ~LocalM3UItemEditViewTest() override {
    sheet_.reset();
    parent_.hide();
  }

  // Without an entry the sheet adds a link, with one it edits that entry. The returned reference
  // holds until the next open or the end of the test, because the fixture owns the sheet.
  LocalM3UItemEditView& open(const std::optional<PlaylistEntry>& entry) {
    sheet_ = std::make_unique<LocalM3UItemEditView>(
        parent_, entry, [this](const LocalM3UItem& item) { saved_.push_back(item); }, [this] { ++closeCount_; },
        &logoChooser_);
    sheet_->present();
    // EXPECT instead of ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_TRUE(runMainLoopUntil([&] { return sheet_->get_mapped(); }));
    return *sheet_;
  }

  static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

  // Satisfied by the first call, so tests also compare closeCount_ with 1 to catch a second one.
  bool awaitClose() { return runMainLoopUntil([&] { return closeCount_ > 0; }); }

  Gtk::Window parent_;
  ScriptedFileChooser logoChooser_;
  std::unique_ptr<LocalM3UItemEditView> sheet_;
  std::vector<LocalM3UItem> saved_;
  int closeCount_ = 0;
};

// Logo, category and country are all present, so an edit has something to show in each of the five
// fields.
const PlaylistEntry canalUno{Uuid::random(),
                             "Canal Uno",
                             *Url::parse("https://tv.example/a%20b.m3u8"),
                             Url::parse("https://tv.example/uno.png"),
                             "News",
                             "TR"};

}  // namespace

TEST_F(LocalM3UItemEditViewTest, AnAddStartsEmptyInAModal520PixelSheet) {
  auto& sheet = open(std::nullopt);
  EXPECT_EQ(sheet.titleLabel().get_text(), "Add M3U8 Link");
  EXPECT_TRUE(sheet.get_modal());
  EXPECT_EQ(sheet.get_transient_for(), &parent_);
  // A widget has no width until it has been laid out, so the size checks wait for that.
  ASSERT_TRUE(runMainLoopUntil([&] { return sheet.get_child()->get_width() > 0; }));
  EXPECT_EQ(sheet.get_child()->get_width(), LocalM3UItemEditView::width);
  EXPECT_GT(sheet.countryCodeEntry().get_width(), 0);
  EXPECT_EQ(sheet.fields(), LocalM3UItemFields{});
  EXPECT_EQ(sheet.nameEntry().get_placeholder_text(), "Channel or video name");
  EXPECT_EQ(sheet.addressEntry().get_placeholder_text(), "M3U8 URL");
  EXPECT_EQ(sheet.logoAddressEntry().get_placeholder_text(), "Logo URL (optional)");
  EXPECT_EQ(sheet.countryCodeEntry().get_placeholder_text(), "Country code (for example: TR, US)");
  EXPECT_EQ(sheet.categoryEntry().get_placeholder_text(), "Category (optional)");
  EXPECT_EQ(sheet.chooseLogoButton().get_label(), "Choose Logo File…");
  EXPECT_EQ(sheet.cancelButton().get_label(), "Cancel");
  EXPECT_EQ(sheet.saveButton().get_label(), "Save");
  // Removing a logo is offered only while the logo field holds text, and a new entry starts
  // without any.
  EXPECT_FALSE(sheet.removeLogoButton().get_visible());
  EXPECT_FALSE(sheet.errorLabel().get_visible());
}

TEST_F(LocalM3UItemEditViewTest, AnEditShowsTheEntryAndCancelSavesNothing) {
  auto& sheet = open(canalUno);
  EXPECT_EQ(sheet.titleLabel().get_text(), "Edit M3U8 Link");
  EXPECT_EQ(sheet.fields(), LocalM3UItemFields::forEntry(canalUno));
  EXPECT_TRUE(sheet.removeLogoButton().get_visible());
  click(sheet.cancelButton());
  EXPECT_FALSE(sheet.get_visible());
  EXPECT_TRUE(awaitClose());
  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(closeCount_, 1);
}

TEST_F(LocalM3UItemEditViewTest, OnlyTheFirstFailureShowsUntilTheNextSave) {
  auto& sheet = open(std::nullopt);
  // Name and address are both unacceptable now. The name is reported first, and the address
  // message appears only once the name is filled in.
  sheet.addressEntry().set_text("ftp://tv.example/live");
  click(sheet.saveButton());
  EXPECT_TRUE(sheet.errorLabel().get_visible());
  EXPECT_EQ(sheet.errorLabel().get_text(), "Enter a channel or video name.");

  sheet.nameEntry().set_text("<b>Uno</b> & Dos");
  EXPECT_EQ(sheet.errorLabel().get_text(), "Enter a channel or video name.") << "typing keeps the message";
  // Validation runs again on Save, and the message moves on to the address, whose scheme is
  // neither HTTP nor HTTPS.
  click(sheet.saveButton());
  EXPECT_EQ(sheet.errorLabel().get_text(), "Enter a valid HTTP or HTTPS M3U8 URL.");
  EXPECT_TRUE(sheet.get_visible());
  EXPECT_TRUE(saved_.empty());

  sheet.addressEntry().set_text(" https://tv.example/live.m3u8\n");
  sheet.countryCodeEntry().set_text(" us ");
  click(sheet.saveButton());
  ASSERT_EQ(saved_.size(), 1u);
  // Spaces and the line break around the address are gone and " us " has become "US". The name
  // keeps its angle brackets and ampersand, and the empty logo and category are saved as absent.
  EXPECT_EQ(saved_[0], (LocalM3UItem{"<b>Uno</b> & Dos", *Url::parse("https://tv.example/live.m3u8"), std::nullopt,
                                     "US", std::nullopt}));
  EXPECT_FALSE(sheet.get_visible());
  EXPECT_TRUE(awaitClose());
  EXPECT_EQ(closeCount_, 1);
}

TEST_F(LocalM3UItemEditViewTest, ReturnInAFieldTriggersNeitherButtonAndEscapeCancels) {
  auto& sheet = open(canalUno);
  EXPECT_EQ(sheet.get_default_widget(), nullptr);
  for (Gtk::Entry* field : {&sheet.nameEntry(), &sheet.addressEntry(), &sheet.logoAddressEntry(),
                            &sheet.countryCodeEntry(), &sheet.categoryEntry()}) {
    // An entry emits this signal when Return is pressed in it, so a field wired to Save or Cancel
    // would show up here.
    g_signal_emit_by_name(field->gobj(), "activate");
  }
  // The window's own Return binding, with a field focused, activates no default.
  sheet.nameEntry().grab_focus();
  // A window without a Return binding passes as well; if there is one, activating it must press
  // neither button.
  if (GtkShortcutAction* activateDefault = shortcutAction(sheet, "Return")) {
    gtk_shortcut_action_activate(activateDefault, GTK_SHORTCUT_ACTION_EXCLUSIVE, GTK_WIDGET(sheet.gobj()), nullptr);
  }
  // Lets any queued close arrive before the count is checked, since a late one would otherwise be
  // missed.
  drainMainLoop();
  EXPECT_TRUE(sheet.get_visible());
  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(closeCount_, 0);

  GtkShortcutAction* escape = shortcutAction(sheet, "Escape");
  ASSERT_NE(escape, nullptr) << "Escape is bound";
  EXPECT_TRUE(gtk_shortcut_action_activate(escape, GTK_SHORTCUT_ACTION_EXCLUSIVE, GTK_WIDGET(sheet.gobj()), nullptr));
  EXPECT_FALSE(sheet.get_visible());
  EXPECT_TRUE(awaitClose());
  EXPECT_TRUE(saved_.empty());
  EXPECT_EQ(closeCount_, 1);
}

TEST_F(LocalM3UItemEditViewTest, AChosenLogoFileFillsTheFieldAndRemoveLogoClearsIt) {
  auto& sheet = open(std::nullopt);
  // No address stands for a cancelled dialog.
  logoChooser_.answer = std::nullopt;
  click(sheet.chooseLogoButton());
  ASSERT_EQ(logoChooser_.shown.size(), 1u);
  EXPECT_EQ(logoChooser_.shown[0].title, "Choose TV Logo");
  EXPECT_EQ(logoChooser_.shown[0].fileExtensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif"}));
  drainMainLoop();
  EXPECT_EQ(sheet.logoAddressEntry().get_text(), "") << "a cancelled panel changes nothing";

  logoChooser_.answer = Url::fromFilePath("/home/u/Logo 1.png");
  click(sheet.chooseLogoButton());
  // The choice reaches the field through the main loop, not during the click.
  ASSERT_TRUE(runMainLoopUntil([&] { return !sheet.logoAddressEntry().get_text().empty(); }));
  // The path becomes a file address, so the space in "Logo 1.png" is written as %20.
  EXPECT_EQ(sheet.logoAddressEntry().get_text(), "file:///home/u/Logo%201.png");
  EXPECT_TRUE(sheet.removeLogoButton().get_visible());
  click(sheet.removeLogoButton());
  EXPECT_EQ(sheet.logoAddressEntry().get_text(), "");
  EXPECT_FALSE(sheet.removeLogoButton().get_visible());

  // The button goes by the raw text, not the trimmed one.
  sheet.logoAddressEntry().set_text("   ");
  EXPECT_TRUE(sheet.removeLogoButton().get_visible()) << "spaces alone still offer removal";
}
