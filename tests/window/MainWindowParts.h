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
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoArea.h"

// What the real main window is made from in the window tests: the real model
// over real mpv (no audio out) and the real HTTP client, a scripted open
// panel, no faces, and saved links in a settings file of the test's own. A
// fixture derives from it and makes its window as its own member, after
// these, with the services it wants.
struct MainWindowParts {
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
};
