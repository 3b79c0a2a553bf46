/*
 * Drives the save dialog through a real GTK main loop and checks the one answer it gives: a file
 * with the stop-after text, or nothing when cancelled. Each test calls `ask()` to open the dialog
 * in a temporary folder and type a name, then presses a button or runs the Escape action, and
 * collects the result with `awaitAnswer()`. The callback and the tests share `answered_` and
 * `answer_`, so a test that asks twice has to clear the flag in between.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <giomm/file.h>
#include <giomm/listmodel.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <gtkmm/window.h>

#include "recording/SaveRecordingDialog.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/KeyControllers.h"

namespace {

using Choice = RecordingDestinationChooser::Choice;

constexpr const char* proposedName = "Velmora Normal Recording 2026-12-19 09-30-00.mp4";

// A parent window, the dialog, a folder to save into, and the one answer.
class SaveRecordingDialogTest : public ::testing::Test {
protected:
  // GTK is set up before the members' windows are made.
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();

  SaveRecordingDialogTest() {
    parent_.present();
  }
  ~SaveRecordingDialogTest() override { parent_.hide(); }

  // Opens the question in the test's folder with `name` typed.
  void ask(const std::string& name) {
    // The callback writes into the fixture through `this`, on whichever main-loop turn the dialog
    // answers.
    dialog_.choose(proposedName, [this](std::optional<Choice> choice) {
      answered_ = true;
      answer_ = std::move(choice);
    });
    ASSERT_NE(dialog_.window(), nullptr);
    EXPECT_EQ(dialog_.fileChooser()->get_current_name(), proposedName);
    auto* chooser = dialog_.fileChooser();
    // Changed only once the chooser has settled in its first folder, which
    // it looks up on a later turn, as a user would.
    ASSERT_TRUE(runMainLoopUntil([&] { return dialog_.window()->get_mapped() && chooser->get_current_folder(); }));
    ASSERT_TRUE(chooser->set_current_folder(Gio::File::create_for_path(folder_.path().string())));
    // The chooser looks the folder up before it changes to it.
    ASSERT_TRUE(runMainLoopUntil([&] {
      // The current folder can still be null while the chooser is changing, so it is tested before
      // its path is read.
      auto current = chooser->get_current_folder();
      return current && current->get_path() == folder_.path().string();
    }));
    dialog_.fileChooser()->set_current_name(name);
  }

  // The answer, which comes on a later main-loop turn.
  std::optional<Choice> awaitAnswer() {
    // EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // timeout the failure is recorded and an empty `answer_` is returned, which looks like a
    // cancel.
    EXPECT_TRUE(runMainLoopUntil([&] { return answered_; }));
    return answer_;
  }

  // Declared before `dialog_`, which is built from it, so the parent is constructed first and
  // destroyed last.
  Gtk::Window parent_;
  SaveRecordingDialog dialog_{parent_};
  TemporaryDirectory folder_;
  // Kept apart from `answer_` because an empty answer is a valid result: it means cancelled, not
  // still waiting.
  bool answered_ = false;
  std::optional<Choice> answer_;
};

struct NamedFile {
  const char* caseName;
  const char* typed;
  const char* saved;
};

class SaveRecordingDialogNameTest : public SaveRecordingDialogTest,
                                    public ::testing::WithParamInterface<NamedFile> {};

}  // namespace

TEST_P(SaveRecordingDialogNameTest, AnswersTheChosenFileWithTheStopAfterTextAsTyped) {
  ask(GetParam().typed);
  Gtk::Window& window = *dialog_.window();
  EXPECT_EQ(window.get_title(), "Save Recording");
  EXPECT_TRUE(window.get_modal());
  EXPECT_EQ(window.get_transient_for(), &parent_);
  Gtk::Entry& stopAfter = *dialog_.stopAfterEntry();
  EXPECT_EQ(stopAfter.get_text(), "");
  EXPECT_EQ(stopAfter.get_placeholder_text(), "30m or 1.2hr");
  EXPECT_EQ(stopAfter.get_tooltip_text(),
            "Optional: enter a duration such as 30m or 1.2hr. Leave blank to stop manually.");
  // The spaces are deliberate: the answer must carry them unchanged, which shows that the dialog
  // neither trims nor parses the text.
  stopAfter.set_text(" 1.2hr ");

  dialog_.saveButton()->activate();
  const auto answer = awaitAnswer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->file, folder_.path() / GetParam().saved);
  EXPECT_EQ(answer->stopAfterText, " 1.2hr ");
  EXPECT_FALSE(std::filesystem::exists(answer->file)) << "the dialog writes nothing";
  EXPECT_EQ(dialog_.window(), nullptr);
}

// Only an mp4 ending, in either case, counts as the extension. "Clip 1.5" ends in ".5", which is
// kept as part of the name, giving "Clip 1.5.mp4" and not "Clip 1.mp4".
INSTANTIATE_TEST_SUITE_P(Names, SaveRecordingDialogNameTest,
                         ::testing::Values(NamedFile{"withoutExtension", "Clip", "Clip.mp4"},
                                           NamedFile{"withExtension", "Clip.mp4", "Clip.mp4"},
                                           NamedFile{"withUpperCaseExtension", "Clip.MP4", "Clip.MP4"},
                                           NamedFile{"withAnotherDot", "Clip 1.5", "Clip 1.5.mp4"}),
                         [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(SaveRecordingDialogTest, CancelAndEscapeAnswerCancelled) {
  ask("Clip");
  dialog_.cancelButton()->activate();
  EXPECT_FALSE(awaitAnswer().has_value());
  EXPECT_EQ(dialog_.window(), nullptr);

  // Without this reset the next `awaitAnswer()` would return at once with the first cancel's
  // result.
  answered_ = false;
  ask("Clip");
  Gtk::Window& window = *dialog_.window();
  GtkShortcutAction* escapeAction = shortcutAction(window, "Escape");
  ASSERT_NE(escapeAction, nullptr) << "Escape is bound";
  // Runs the bound action directly, with no key event and no main-loop turn, so the next check
  // sees the state just as the action returns.
  EXPECT_TRUE(gtk_shortcut_action_activate(escapeAction, GTK_SHORTCUT_ACTION_EXCLUSIVE, GTK_WIDGET(window.gobj()),
                                           nullptr));
  EXPECT_FALSE(answered_) << "answered inside the key's action";
  EXPECT_FALSE(awaitAnswer().has_value());
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(SaveRecordingDialogTest, AsksBeforeReplacingAnExistingFile) {
  const auto existing = folder_.path() / "Clip.mp4";
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // dialog looks. Typing "Clip" meets it only once ".mp4" has been added.
  std::ofstream(existing) << "earlier recording";
  ask("Clip");
  dialog_.stopAfterEntry()->set_text("30m");

  // A button activated as by the keyboard is clicked on a later turn.
  dialog_.saveButton()->activate();
  ASSERT_TRUE(runMainLoopUntil([&] { return dialog_.replaceConfirmation() != nullptr; }));
  Gtk::MessageDialog* confirmation = dialog_.replaceConfirmation();
  EXPECT_TRUE(confirmation->get_visible());
  EXPECT_EQ(confirmation->get_transient_for(), dialog_.window());
  confirmation->response(Gtk::ResponseType::CANCEL);
  // Runs what is already pending, so an answer wrongly queued by declining would show up in the
  // next check.
  drainMainLoop();
  EXPECT_FALSE(answered_) << "declining returns to the question";
  EXPECT_EQ(dialog_.replaceConfirmation(), nullptr);
  ASSERT_NE(dialog_.window(), nullptr);
  EXPECT_TRUE(dialog_.window()->get_visible());

  // Nothing is typed again: the name and "30m" must have survived the declined confirmation, as
  // the final answer shows.
  dialog_.saveButton()->activate();
  ASSERT_TRUE(runMainLoopUntil([&] { return dialog_.replaceConfirmation() != nullptr; }));
  // Fetched anew, since the first confirmation is gone after declining and the old pointer must
  // not be used.
  confirmation = dialog_.replaceConfirmation();
  confirmation->response(Gtk::ResponseType::ACCEPT);
  EXPECT_FALSE(answered_) << "answered inside the confirmation's response";
  const auto answer = awaitAnswer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->file, existing);
  EXPECT_EQ(answer->stopAfterText, "30m");
  EXPECT_TRUE(std::filesystem::exists(existing)) << "replacing is left to the recording";
}
