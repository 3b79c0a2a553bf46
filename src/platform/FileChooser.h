#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Url.h"

// An open panel for one file. The panel shows, and the answer arrives later
// on the main loop (GTK 4.8 has no synchronous dialogs).
class FileChooser {
public:
  struct Options {
    std::string title;
    // The confirm button's text; absent for the toolkit's own.
    std::optional<std::string> acceptLabel;
    // Offered file name extensions, without the point; empty for any file.
    std::vector<std::string> fileExtensions;
  };
  // Called with the chosen file, or nothing when the user cancelled.
  using Completion = std::function<void(std::optional<Url>)>;

  virtual ~FileChooser() = default;
  virtual void chooseFile(const Options& options, Completion completion) = 0;
};
