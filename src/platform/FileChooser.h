#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Url.h"

// An open panel for one file or one folder. The panel shows, and the answer
// arrives later on the main loop (GTK 4.8 has no synchronous dialogs).
class FileChooser {
public:
  struct Options {
    std::string title;
    // The confirm button's text; absent for the toolkit's own.
    std::optional<std::string> acceptLabel;
    // Offered file name extensions, without the point; empty for any file.
    std::vector<std::string> fileExtensions;
    // Asks for a folder instead of a file; fileExtensions is then unused.
    bool chooseFolder = false;
    // The folder the panel starts in; absent for the toolkit's choice.
    std::optional<Url> initialFolder{};
  };
  // Called with the chosen file or folder, or nothing when the user cancelled.
  using Completion = std::function<void(std::optional<Url>)>;

  virtual ~FileChooser() = default;
  virtual void chooseFile(const Options& options, Completion completion) = 0;
};
