#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A save panel: the user names a file to write. The panel shows, and the
// answer arrives later on the main loop (GTK 4.8 has no synchronous dialogs).
class SaveFileChooser {
public:
  struct Options {
    std::string title;
    // The confirm button's text.
    std::string acceptLabel;
    // The name the panel proposes.
    std::string proposedName;
    // Offered file name extensions, without the point; empty for any file.
    std::vector<std::string> fileExtensions;
  };
  // Called once with the chosen file, or nothing when the user cancelled.
  using Completion = std::function<void(std::optional<std::filesystem::path>)>;

  virtual ~SaveFileChooser() = default;
  virtual void chooseSaveFile(const Options& options, Completion completion) = 0;
};
