#pragma once

#include <functional>
#include <string>

#include "platform/FileRevealer.h"

// Asks the session's file manager over D-Bus (org.freedesktop.FileManager1
// ShowItems) to select a file; when none answers (no such service, an error
// reply, no reply within 5 s), opens the file's folder with the desktop's
// default application for folders. Asynchronous: nothing blocks the main
// loop. Files go out as proper file URIs, whatever their names hold.
class DesktopFileRevealer final : public FileRevealer {
public:
  // Opens a folder, given as its file URI. Runs on the main loop.
  using FolderOpener = std::function<void(const std::string& folderUri)>;

  // Folders open with the desktop's default application for them.
  DesktopFileRevealer();
  // Folders go to `openFolder` instead: for tests, which must not start the
  // machine's file manager. A reveal under way keeps its own copy.
  explicit DesktopFileRevealer(FolderOpener openFolder);

  void revealFile(const std::filesystem::path& file) override;
  void openFolder(const std::filesystem::path& folder) override;

private:
  FolderOpener openFolder_;
};
