#pragma once

#include "V3E8Vadazoz/download/FileRevealer.h"

// Asks the session's file manager over D-Bus (org.freedesktop.FileManager1
// ShowItems) to select a file; when none answers, opens the file's folder
// with the desktop's default application for folders. Asynchronous: nothing
// blocks the main loop.
class DesktopFileRevealer final : public FileRevealer {
public:
  void revealFile(const std::filesystem::path& file) override;
  void openFolder(const std::filesystem::path& folder) override;
};
