#pragma once

#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "support/ScopedDefaultLocale.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/PlayerRig.h"
#include "window/chrome/WindowSizePlanner.h"

// What the real main window is made from in the window tests: the player's
// real parts, and saved links in a settings file of the test's own. A
// fixture derives from it and makes its window as its own member, after
// these, with the services it wants.
struct MainWindowRig : PlayerRig {
  TemporaryDirectory directory;
  UserDefaults defaults{directory.path() / "defaults.json"};
  LocalM3UStore store{defaults};
  // For a window that keeps the size the test gives it: the process's
  // initial size counts as given already.
  WindowSizePlanner::InitialSize initialSizeGiven = [] {
    WindowSizePlanner::InitialSize given;
    given.claim();
    return given;
  }();
};

// For a fixture whose texts must come out in English: listed as a base
// before the rig, it sets the locale before the model exists.
struct EnglishLocale {
  ScopedDefaultLocale locale{"en_US"};
};
