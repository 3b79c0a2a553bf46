#pragma once

#include <vector>

#include "platform/Published.h"
#include "window/controlbar/PlayerControlBarHost.h"

// What the main window's state does for a control bar, kept as plain state
// for tests that link the window library: the sidebar flag and the display
// mode, with every call remembered.
class ScriptedControlBarHost final : public PlayerControlBarHost {
public:
  explicit ScriptedControlBarHost(Scheduler& scheduler = Scheduler::main()) : owner_(scheduler) {}

  Published<bool>& sidebarShown() override { return sidebar_; }
  Published<PortraitDisplayMode>& displayMode() override { return mode_; }
  void toggleSidebarFromButton() override {
    ++sidebarToggles;
    sidebar_.set(!*sidebar_);
  }
  void selectDisplayMode(PortraitDisplayMode mode) override {
    selectedModes.push_back(mode);
    mode_.set(mode);
    if (mode != PortraitDisplayMode::normal) sidebar_.set(false);
  }

  int sidebarToggles = 0;
  std::vector<PortraitDisplayMode> selectedModes;

private:
  ObservableObject owner_;
  Published<bool> sidebar_{owner_, false};
  Published<PortraitDisplayMode> mode_{owner_, PortraitDisplayMode::normal};
};
