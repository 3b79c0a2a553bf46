#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Scheduler.h"
#include "toolkit/SaveFileChooser.h"

// Answers every save panel with the file the test chose (or a cancel), and
// keeps the options the panels were shown with. As with a real panel, the
// answer comes on a later turn of `scheduler`; it is the `answer` set when
// the panel was shown.
class ScriptedSaveFileChooser final : public SaveFileChooser {
public:
  explicit ScriptedSaveFileChooser(Scheduler& scheduler = Scheduler::main()) : scheduler_(scheduler) {}

  void chooseSaveFile(const Options& options, Completion completion) override {
    shown.push_back(options);
    scheduler_.post([completion = std::move(completion), chosen = answer] { completion(chosen); });
  }
  std::optional<std::filesystem::path> answer;
  std::vector<Options> shown;

private:
  Scheduler& scheduler_;
};
