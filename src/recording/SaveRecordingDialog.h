#pragma once

#include <memory>
#include <string>

#include <gtkmm/window.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "recording/RecordingDestinationChooser.h"

namespace Gtk {
class Button;
class Entry;
class FileChooserWidget;
class MessageDialog;
}  // namespace Gtk

// The "Save Recording" question: a modal window, transient for the main
// window, around a file chooser in save mode with the "Stop After
// (Optional)" group below it. GTK 4 file choosers take no extra widgets,
// hence a window of our own.
//
// Saving adds ".mp4" to a name without it and asks before replacing an
// existing file; declining the replacement returns to the question. Cancel,
// Escape and closing the window answer "cancelled" and do nothing else.
//
// Main thread only. The answer runs once, on a later main-loop turn through
// `scheduler`; a question still open when the dialog is destroyed is never
// answered. `parent` must outlive the dialog. One question at a time: a
// second choose() while one is open drops the first unanswered.
class SaveRecordingDialog final : public RecordingDestinationChooser {
public:
  explicit SaveRecordingDialog(Gtk::Window& parent, Scheduler& scheduler = Scheduler::main());
  ~SaveRecordingDialog() override;
  SaveRecordingDialog(const SaveRecordingDialog&) = delete;
  SaveRecordingDialog& operator=(const SaveRecordingDialog&) = delete;

  void choose(const std::string& proposedName, Answer answer) override;

  // The open question's widgets, for tests that drive it as a user would;
  // each is null when no question is open (or no confirmation for the last).
  Gtk::Window* window();
  Gtk::FileChooserWidget* fileChooser();
  Gtk::Entry* stopAfterEntry();
  Gtk::Button* saveButton();
  Gtk::Button* cancelButton();
  Gtk::MessageDialog* replaceConfirmation();

private:
  struct Question;

  void save();
  void confirmReplacing(const std::filesystem::path& file);
  void didRespondToReplacing(int response, const std::filesystem::path& file);
  void answerWith(std::optional<Choice> choice);

  Gtk::Window& parent_;
  Scheduler& scheduler_;
  std::unique_ptr<Question> question_;
  Lifetime lifetime_;
};
