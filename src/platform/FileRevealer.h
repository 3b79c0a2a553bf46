#pragma once

#include <filesystem>

// Shows files and folders in the desktop's file manager. Neither call reports
// a result. Main thread only.
class FileRevealer {
public:
  virtual ~FileRevealer() = default;
  // The file manager with `file` selected in its folder.
  virtual void revealFile(const std::filesystem::path& file) = 0;
  virtual void openFolder(const std::filesystem::path& folder) = 0;
};
