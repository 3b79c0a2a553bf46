#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Asks the user where a recording goes ("Save Recording") and for how long
// it may run. Main thread only.
class RecordingDestinationChooser {
public:
  struct Choice {
    // The confirmed file; the user agreed to replace it if it exists.
    std::filesystem::path file;
    // The stop-after text as typed, untrimmed; empty for none.
    std::string stopAfterText;
  };
  // Nothing when the user cancelled.
  using Answer = std::function<void(std::optional<Choice>)>;

  virtual ~RecordingDestinationChooser() = default;
  // Shows the question with `proposedName` as the file name. `answer` runs
  // once, on a later main-loop turn, never inside choose().
  virtual void choose(const std::string& proposedName, Answer answer) = 0;
};
