#pragma once

#include "platform/Published.h"
#include "playback/PortraitDisplayMode.h"

// What a player control bar needs of the window it sits in: the sidebar flag
// and the display mode, which it shows and changes. The main window's state
// is the host of both of its bars. Main thread only.
class PlayerControlBarHost {
public:
  virtual ~PlayerControlBarHost() = default;

  virtual Published<bool>& sidebarShown() = 0;
  virtual Published<PortraitDisplayMode>& displayMode() = 0;
  // Flips the sidebar with the sidebar button's 0.18 s slide.
  virtual void toggleSidebarFromButton() = 0;
  // Sets the mode at once; any mode but normal also hides the sidebar.
  virtual void selectDisplayMode(PortraitDisplayMode mode) = 0;
};
