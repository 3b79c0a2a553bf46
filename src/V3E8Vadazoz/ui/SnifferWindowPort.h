#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Url.h"

// The stream finder as the main window's state reaches it: its panel's
// controller, or a script in tests. Main thread only.
class SnifferWindowPort {
public:
  // A stream the user chose in the finder, with its name when it has one.
  using OpenStream = std::function<void(const Url& url, const std::optional<std::string>& name)>;

  virtual ~SnifferWindowPort() = default;

  // Brings the finder forward. Only the handler of the first call is kept:
  // it must stay valid for the finder's life.
  virtual void show(OpenStream onOpenStream) = 0;
};
