#pragma once

#include <utility>

#include "V3E8Vadazoz/ui/SnifferWindowController.h"
#include "window/StreamFinderPort.h"

// The stream finder of the main window's state: its panel's controller.
// Main thread only; the controller must outlive it.
class SnifferWindowFinder final : public StreamFinderPort {
public:
  explicit SnifferWindowFinder(SnifferWindowController& controller) : controller_(controller) {}

  void show(OpenStream onOpenStream) override { controller_.show(std::move(onOpenStream)); }

private:
  SnifferWindowController& controller_;
};
