/*
 * Opens a native save panel and turns its response into an optional path for the completion: an
 * accepted file with a local path gives that path, any other response gives nullopt.
 */
#include "window/NativeSaveFileChooser.h"

#include <giomm/file.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>

#include "platform/Scheduler.h"

void NativeSaveFileChooser::chooseSaveFile(const Options& options, Completion completion) {
  if (panel_) panel_->hide();
  auto panel = Gtk::FileChooserNative::create(options.title, parent_, Gtk::FileChooser::Action::SAVE,
                                              options.acceptLabel, "");
  panel->set_modal(true);
  panel->set_create_folders(true);
  panel->set_current_name(options.proposedName);
  if (!options.fileExtensions.empty()) {
    auto filter = Gtk::FileFilter::create();
    for (const auto& extension : options.fileExtensions) filter->add_suffix(extension);
    filter->set_name(options.title);
    panel->add_filter(filter);
  }
  // The handler holds a raw pointer because a RefPtr stored in the panel's own signal would keep
  // the panel alive for good.
  panel->signal_response().connect([this, raw = panel.get(), completion = std::move(completion)](int response) {
    std::optional<std::filesystem::path> chosen;
    if (response == Gtk::ResponseType::ACCEPT) {
      if (auto file = raw->get_file()) {
        // Empty for a file without a local path, such as one on a remote location; the completion
        // then gets nullopt.
        const std::string path = file->get_path();
        if (!path.empty()) chosen = std::filesystem::path(path);
      }
    }
    raw->hide();
    if (completion) completion(chosen);
    // Released on the next turn: the panel must outlive its own signal.
    Scheduler::main().post([this, token = lifetime_.token(), raw] {
      if (!token) return;
      // The completion may have opened another panel by now, which must stay.
      if (panel_.get() == raw) panel_.reset();
    });
  });
  panel_ = panel;
  panel->show();
}
