#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/FileChooser.h"
#include "platform/Scheduler.h"

// Answers every open panel with the file the test chose (or a cancel), and
// keeps the options the panels were shown with. As with a real panel, the
// answer comes on a later turn of `scheduler`, never inside chooseFile(); it
// is the `answer` set when the panel was shown.
class ScriptedFileChooser final : public FileChooser {
public:
  explicit ScriptedFileChooser(Scheduler& scheduler = Scheduler::main()) : scheduler_(scheduler) {}

  void chooseFile(const Options& options, Completion completion) override {
    shown.push_back(options);
    scheduler_.post([completion = std::move(completion), chosen = answer] { completion(chosen); });
  }
  std::optional<Url> answer;
  std::vector<Options> shown;

private:
  Scheduler& scheduler_;
};
