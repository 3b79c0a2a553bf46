/*
 * Sets up a save panel and passes it to NativePanel, whose answer becomes a filesystem path.
 */
#include "toolkit/NativeSaveFileChooser.h"

void NativeSaveFileChooser::chooseSaveFile(const Options& options, Completion completion) {
  auto panel = Gtk::FileChooserNative::create(options.title, parent_, Gtk::FileChooser::Action::SAVE,
                                              options.acceptLabel, "");
  panel->set_create_folders(true);
  panel->set_current_name(options.proposedName);
  NativePanel::offerExtensions(*panel, options.title, options.fileExtensions);
  panel_.present(panel, [completion = std::move(completion)](std::optional<std::string> path) {
    // Only the chosen path is reported, nullopt on cancel; creating or writing the file is left to
    // the caller.
    if (completion) completion(path ? std::optional<std::filesystem::path>(*path) : std::nullopt);
  });
}
