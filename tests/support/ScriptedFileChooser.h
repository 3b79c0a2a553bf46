#pragma once

#include <optional>
#include <vector>

#include "platform/FileChooser.h"

// Answers every open panel with the file the test chose (or a cancel), and
// keeps the options the panels were shown with.
class ScriptedFileChooser final : public FileChooser {
public:
  void chooseFile(const Options& options, Completion completion) override {
    shown.push_back(options);
    completion(answer);
  }
  std::optional<Url> answer;
  std::vector<Options> shown;
};
