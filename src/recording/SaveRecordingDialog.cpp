/*
 * Puts one modal question on screen, asking for a file and a stop-after text, and hands back
 * either a Choice or nothing. choose() builds the window and keeps it in question_, which the
 * handlers and accessors read. Save goes through save(), which either answers at once or first has
 * confirmReplacing() ask about an existing file. Save, Cancel, Escape and the close button all end
 * in answerWith(), which empties question_ and posts the answer to the scheduler, so the caller's
 * callback never runs inside a widget's signal.
 */
#include "recording/SaveRecordingDialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <gdk/gdkkeysyms.h>
#include <giomm/file.h>
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>

#include "platform/ScopedConnection.h"
#include "toolkit/AccessibleName.h"
#include "toolkit/Alert.h"

namespace {

constexpr const char* recordingExtension = ".mp4";

// Ignores case, so "Clip.MP4" keeps its name in save(), while "clip.mov" becomes "clip.mov.mp4".
bool endsWithRecordingExtension(const std::string& name) {
  const std::string extension = recordingExtension;
  // A shorter name would put the start of the comparison before the string's first character.
  if (name.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                    [](char wanted, char given) { return wanted == std::tolower(static_cast<unsigned char>(given)); });
}

// The text is parsed as Pango markup, so a literal & or < in it must be escaped. The label is
// managed: the container it is appended to frees it.
Gtk::Label* makeLabel(const std::string& markup) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_markup(markup);
  label->set_halign(Gtk::Align::START);
  return label;
}

}  // namespace

// One open question. The window owns its widgets; the pointers only name the
// ones the dialog reads later.
struct SaveRecordingDialog::Question {
  Gtk::Window window;
  Gtk::FileChooserWidget* chooser = nullptr;
  Gtk::Entry* stopAfter = nullptr;
  Gtk::Button* save = nullptr;
  Gtk::Button* cancel = nullptr;
  explicit Question(Scheduler& scheduler) : confirmation(scheduler) {}
  Alert confirmation;
  Answer answer;
  // Declared last and so destroyed first, while the window and widgets it refers to still exist.
  std::vector<ScopedConnection> connections;
};

SaveRecordingDialog::SaveRecordingDialog(Gtk::Window& parent, Scheduler& scheduler)
    : parent_(parent), scheduler_(scheduler) {}

// Defined here because destroying question_ needs the complete Question type.
SaveRecordingDialog::~SaveRecordingDialog() = default;

void SaveRecordingDialog::choose(const std::string& proposedName, Answer answer) {
  // At most one question is open, so an earlier window goes before the new one is built.
  question_.reset();
  auto question = std::make_unique<Question>(scheduler_);
  question->answer = std::move(answer);
  auto& window = question->window;
  window.set_title("Save Recording");
  window.set_modal(true);
  window.set_transient_for(parent_);
  window.set_default_size(760, 560);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  // Made by GTK itself: a chooser of gtkmm's derived type cannot dispose of
  // its template and leaves its children behind when freed.
  auto* chooser = Gtk::manage(
      Glib::wrap(GTK_FILE_CHOOSER_WIDGET(gtk_file_chooser_widget_new(GTK_FILE_CHOOSER_ACTION_SAVE))));
  chooser->set_vexpand(true);
  chooser->set_create_folders(true);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("MPEG-4 Video");
  filter->add_mime_type("video/mp4");
  filter->add_pattern("*.mp4");
  chooser->add_filter(filter);
  // Adding the filter only offers it; this also selects it. A file is listed if either its type or
  // its name pattern matches.
  chooser->set_filter(filter);
  // Without a Videos folder the chooser keeps its own default.
  if (const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
      videos && g_file_test(videos, G_FILE_TEST_IS_DIR)) {
    chooser->set_current_folder(Gio::File::create_for_path(videos));
  }
  chooser->set_current_name(proposedName);
  content->append(*chooser);

  auto* stopAfterGroup = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  stopAfterGroup->set_margin_top(8);
  stopAfterGroup->set_margin_bottom(8);
  stopAfterGroup->set_margin_start(12);
  stopAfterGroup->set_halign(Gtk::Align::START);
  auto* stopAfterTitle = makeLabel("<span size=\"12pt\" weight=\"medium\">Stop After (Optional)</span>");
  stopAfterGroup->append(*stopAfterTitle);
  auto* stopAfter = Gtk::make_managed<Gtk::Entry>();
  stopAfter->set_size_request(190, -1);
  stopAfter->set_halign(Gtk::Align::START);
  stopAfter->set_placeholder_text("30m or 1.2hr");
  stopAfter->set_tooltip_text("Optional: enter a duration such as 30m or 1.2hr. Leave blank to stop manually.");
  nameByLabel(*stopAfter, *stopAfterTitle);
  // Enter here triggers the window's default widget, Save, just as in the name field.
  stopAfter->set_activates_default(true);
  stopAfterGroup->append(*stopAfter);
  auto* examples = makeLabel("<span size=\"10pt\">Examples: 30m, 90m, 1.2hr. Leave blank for manual Stop.</span>");
  examples->add_css_class("dim-label");
  stopAfterGroup->append(*examples);
  content->append(*stopAfterGroup);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::END);
  buttons->set_margin(12);
  auto* cancel = Gtk::make_managed<Gtk::Button>("_Cancel", true);
  auto* save = Gtk::make_managed<Gtk::Button>("_Save", true);
  save->add_css_class("suggested-action");
  buttons->append(*cancel);
  buttons->append(*save);
  content->append(*buttons);
  window.set_child(*content);
  // Enter in the name field activates the default widget.
  window.set_default_widget(*save);

  auto shortcuts = Gtk::ShortcutController::create();
  // The controller sits on the window, so Escape cancels from whichever widget inside has the
  // focus, unless that widget uses the key itself.
  shortcuts->set_scope(Gtk::ShortcutScope::LOCAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                                Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                  answerWith(std::nullopt);
                                                  return true;
                                                })));
  window.add_controller(shortcuts);

  question->connections.emplace_back(save->signal_clicked().connect([this] { this->save(); }));
  question->connections.emplace_back(cancel->signal_clicked().connect([this] { answerWith(std::nullopt); }));
  question->connections.emplace_back(window.signal_close_request().connect(
      [this] {
        answerWith(std::nullopt);
        // Returning true, from a handler connected ahead of the default one, keeps GTK from
        // destroying the window, which the posted task in answerWith() still owns.
        return true;
      },
      false));

  question->chooser = chooser;
  question->stopAfter = stopAfter;
  question->save = save;
  question->cancel = cancel;
  // Stored before the window is presented, since the handlers find the question through question_
  // and do nothing while it is null.
  question_ = std::move(question);
  question_->window.present();
}

// These accessors return null as soon as answerWith() has taken the question, although its window
// lives until the posted task has run.
Gtk::Window* SaveRecordingDialog::window() { return question_ ? &question_->window : nullptr; }
Gtk::FileChooserWidget* SaveRecordingDialog::fileChooser() { return question_ ? question_->chooser : nullptr; }
Gtk::Entry* SaveRecordingDialog::stopAfterEntry() { return question_ ? question_->stopAfter : nullptr; }
Gtk::Button* SaveRecordingDialog::saveButton() { return question_ ? question_->save : nullptr; }
Gtk::Button* SaveRecordingDialog::cancelButton() { return question_ ? question_->cancel : nullptr; }
Gtk::MessageDialog* SaveRecordingDialog::replaceConfirmation() {
  return question_ ? question_->confirmation.shown() : nullptr;
}

void SaveRecordingDialog::save() {
  // A second Save while the replace confirmation is up is ignored.
  if (!question_ || question_->confirmation.shown()) return;
  auto name = question_->chooser->get_current_name();
  auto folder = question_->chooser->get_current_folder();
  // Without a name or a folder with a local path there is nothing to answer with, so the question
  // stays open.
  if (name.empty() || !folder || folder->get_path().empty()) return;
  if (!endsWithRecordingExtension(name)) name += recordingExtension;
  const auto file = std::filesystem::path(folder->get_path()) / std::string(name);
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is missing also counts as an
  // existing file. The error_code form keeps a failed lookup from throwing out of a signal
  // handler.
  if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    confirmReplacing(file);
    return;
  }
  answerWith(Choice{file, question_->stopAfter->get_text()});
}

// The path is captured by value, so the file returned is the one named in the message. For
// Videos/a.mp4 the message shows "a.mp4" and "Videos".
void SaveRecordingDialog::confirmReplacing(const std::filesystem::path& file) {
  question_->confirmation.present(
      question_->window,
      {Gtk::MessageType::QUESTION,
       "A file named “" + file.filename().string() + "” already exists. Do you want to replace it?",
       "The file already exists in “" + file.parent_path().filename().string() +
           "”. Replacing it will overwrite its contents.",
       {{"_Cancel", Gtk::ResponseType::CANCEL, false, true}, {"_Replace", Gtk::ResponseType::ACCEPT, true, true}},
       Gtk::ResponseType::CANCEL},
      [this, file](int response) { didRespondToReplacing(response, file); });
}

void SaveRecordingDialog::didRespondToReplacing(int response, const std::filesystem::path& file) {
  if (!question_) return;
  if (response == Gtk::ResponseType::ACCEPT) {
    // The stop-after text is read only now, after the confirmation, and passed on exactly as
    // typed.
    answerWith(Choice{file, question_->stopAfter->get_text()});
  } else {
    // Any response but Replace returns to the same question with its entries intact, so another
    // name can be tried.
    question_->window.present();
  }
}

void SaveRecordingDialog::answerWith(std::optional<Choice> choice) {
  if (!question_) return;
  // Called from the question's own signals, so its window is hidden now and
  // destroyed with the answer on a later turn.
  std::shared_ptr<Question> finished(std::move(question_));
  // Disconnected before hiding, so that nothing the closing window emits can call back into the
  // dialog.
  finished->connections.clear();
  finished->confirmation.dismiss();
  finished->window.hide();
  scheduler_.post([token = lifetime_.token(), finished, choice = std::move(choice)] {
    // The token expires with the dialog, and then the answer is dropped.
    if (!token) return;
    auto answer = std::move(finished->answer);
    // question_ was emptied before this turn, so the callback may call choose() again without
    // disturbing the finished question.
    answer(choice);
  });
}
