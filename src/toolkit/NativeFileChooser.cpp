#include "toolkit/NativeFileChooser.h"

#include <giomm/file.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>

#include "platform/Scheduler.h"

void NativeFileChooser::chooseFile(const Options& options, Completion completion) {
  if (panel_) panel_->hide();
  const auto action = options.chooseFolder ? Gtk::FileChooser::Action::SELECT_FOLDER : Gtk::FileChooser::Action::OPEN;
  auto panel = Gtk::FileChooserNative::create(options.title, action, options.acceptLabel.value_or(""), "");
  if (parent_) panel->set_transient_for(*parent_);
  panel->set_modal(true);
  panel->set_select_multiple(false);
  if (options.initialFolder) {
    if (const auto folder = options.initialFolder->filePath())
      panel->set_current_folder(Gio::File::create_for_path(*folder));
  }
  if (!options.chooseFolder && !options.fileExtensions.empty()) {
    auto filter = Gtk::FileFilter::create();
    for (const auto& extension : options.fileExtensions) {
      // Suffix patterns match in any letter case, as users name files.
      filter->add_suffix(extension);
    }
    filter->set_name(options.title);
    panel->add_filter(filter);
  }
  // panel_ is what keeps the panel alive while it shows: the handler holds
  // only a plain pointer, and the connection owns nothing of the panel.
  panel->signal_response().connect([this, raw = panel.get(), completion = std::move(completion)](int response) {
    std::optional<Url> chosen;
    if (response == Gtk::ResponseType::ACCEPT) {
      if (auto file = raw->get_file()) {
        const std::string path = file->get_path();
        if (!path.empty()) chosen = Url::fromFilePath(path);
      }
    }
    raw->hide();
    if (completion) completion(chosen);
    // Released on the next turn: the panel must outlive its own signal. A
    // newer panel, or the chooser's end, makes the release moot.
    Scheduler::main().post([this, token = lifetime_.token(), raw] {
      if (!token) return;
      if (panel_.get() == raw) panel_.reset();
    });
  });
  panel_ = panel;
  panel->show();
}
