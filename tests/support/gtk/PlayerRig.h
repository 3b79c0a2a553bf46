#pragma once

#include <memory>

#include <glibmm/refptr.h>
#include <gtkmm/application.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/Scheduler.h"
#include "platform/SoupHttpClient.h"
#include "playback/PlayerModel.h"
#include "support/NoFaces.h"
#include "support/ScriptedFileChooser.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoOutput.h"

// What the real player views are made from in tests: the real model over
// real mpv (no audio out) and the real HTTP client, a scripted open panel,
// no faces, and the one video output, chosen as the app chooses it (by
// VELMORA_VIDEO_OUTPUT, else by whether OpenGL is software only). A fixture derives from it and makes its
// views as its own members, after these.
struct PlayerRig {
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  SoupHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  NoFaces faces;
  std::unique_ptr<MpvVideoOutput> output = MpvVideoOutput::create(player);
  MpvVideoOutput& videoArea = *output;
};
