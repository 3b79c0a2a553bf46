#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/application.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/Scheduler.h"
#include "platform/SoupHttpClient.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/NoFaces.h"
#include "support/ScopedDefaultLocale.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoArea.h"
#include "window/chrome/WindowSizePlanner.h"

// What the real main window is made from in the window tests: the real model
// over real mpv (no audio out) and the real HTTP client, a scripted open
// panel, no faces, and saved links in a settings file of the test's own. A
// fixture derives from it and makes its window as its own member, after
// these, with the services it wants.
struct MainWindowRig {
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  TemporaryDirectory directory;
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  SoupHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  NoFaces faces;
  MpvVideoArea videoArea{player};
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
