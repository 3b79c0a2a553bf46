/*
 * Builds an open or folder panel from the options and hands it to NativePanel, turning the path it
 * answers into a Url.
 */
#include "toolkit/NativeFileChooser.h"

#include <giomm/file.h>

void NativeFileChooser::chooseFile(const Options& options, Completion completion) {
  const auto action = options.chooseFolder ? Gtk::FileChooser::Action::SELECT_FOLDER : Gtk::FileChooser::Action::OPEN;
  auto panel = Gtk::FileChooserNative::create(options.title, action, options.acceptLabel.value_or(""), "");
  if (Gtk::Window* parent = parent_()) panel->set_transient_for(*parent);
  panel->set_select_multiple(false);
  if (options.initialFolder) {
    // A folder address that yields no file path is skipped, and the panel still opens.
    if (const auto folder = options.initialFolder->filePath())
      panel->set_current_folder(Gio::File::create_for_path(*folder));
  }
  if (!options.chooseFolder) NativePanel::offerExtensions(*panel, options.title, options.fileExtensions);
  panel_.present(panel, [completion = std::move(completion)](std::optional<std::string> path) {
    // Cancelling and choosing a file without a local path both arrive here as nullopt.
    if (completion) completion(path ? std::optional<Url>(Url::fromFilePath(*path)) : std::nullopt);
  });
}
