#pragma once

#include <filesystem>
#include <vector>

#include "platform/FileRevealer.h"

// A file manager that only notes what it was asked to show.
class RecordingRevealer final : public FileRevealer {
public:
  void revealFile(const std::filesystem::path& file) override { revealed.push_back(file); }
  void openFolder(const std::filesystem::path& folder) override { opened.push_back(folder); }
  std::vector<std::filesystem::path> revealed;
  std::vector<std::filesystem::path> opened;
};
