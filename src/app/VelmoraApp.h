#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/Published.h"
#include "platform/SerialQueue.h"
#include "playback/PlayerModel.h"
#include "surface/OpenCvFaceSource.h"
#include "surface/PlayerSurface.h"
#include "toolkit/NativeFileChooser.h"
#include "window/MainWindow.h"

// The application: one main window, its menus, and the one playback model of
// the process, created at start-up and kept until exit.
class VelmoraApp {
public:
  static constexpr const char* defaultApplicationID = "org.velmora.Velmora";

  struct Options {
    std::string applicationID = defaultApplicationID;
    // Tests run several applications at once: they pass NON_UNIQUE.
    Gio::Application::Flags extraFlags = Gio::Application::Flags::NONE;
    MpvMediaPlayer::Options player;
  };

  VelmoraApp();
  explicit VelmoraApp(Options options);
  ~VelmoraApp();
  VelmoraApp(const VelmoraApp&) = delete;
  VelmoraApp& operator=(const VelmoraApp&) = delete;

  // Runs until the main window closes; returns the exit status.
  int run(int argc, char** argv);

  Glib::RefPtr<Gtk::Application> application() const { return application_; }
  // Exist once the application has started up.
  PlayerModel* model() const { return model_.get(); }
  MainWindow* mainWindow() const { return window_.get(); }
  PlayerSurface* playerSurface() const { return window_ ? &window_->playerSurface() : nullptr; }
  MpvVideoOutput* videoArea() const { return videoArea_.get(); }
  Glib::RefPtr<Gio::Menu> menuBar() const { return menuBar_; }
  // The main window's recorder and the two windows it asks and shows
  // through; they exist with the main window.
  PlayerRecordingController* recorder() const { return window_ ? &window_->recorder() : nullptr; }
  SaveRecordingDialog* saveRecordingDialog() const { return window_ ? &window_->saveRecordingDialog() : nullptr; }
  RecordingPanelWindow* recordingPanel() const { return window_ ? &window_->recordingPanel() : nullptr; }
  // Where stores write their files, in order; what is queued when Velmora
  // ends is written before the process exits.
  SerialQueue* persistence() const { return persistence_.get(); }

private:
  void startUp();
  void activate();
  void openFiles(const std::vector<Glib::RefPtr<Gio::File>>& files);
  void shutDown();
  void createMainWindow();
  void addActions();
  void buildMenus();
  void refreshPlayItem(bool isPlaying);
  void refreshMuteItem(bool isMuted);
  void refreshFullScreenItem(bool isFullScreen);

  Options options_;
  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<SerialQueue> persistence_;
  std::unique_ptr<MpvMediaPlayer> player_;
  std::unique_ptr<NativeFileChooser> fileChooser_;
  std::unique_ptr<PlayerModel> model_;
  std::unique_ptr<OpenCvFaceSource> faces_;
  // One video area and render context for the window's life: a video that
  // starts while no render context exists would play without picture.
  std::unique_ptr<MpvVideoOutput> videoArea_;
  std::unique_ptr<MainWindow> window_;
  Glib::RefPtr<Gio::Menu> menuBar_;
  Glib::RefPtr<Gio::Menu> playSection_;
  // The skips and then Mute.
  Glib::RefPtr<Gio::Menu> muteSection_;
  // The way into full screen and out of it, which the menu bar's user does
  // not see while the window is full screen; F11 works in both.
  Glib::RefPtr<Gio::Menu> fullScreenSection_;
  std::vector<ScopedConnection> modelConnections_;
  std::vector<unsigned> signalSources_;
  // The main window of a launch with a file, built once the file loads.
  sigc::connection pendingWindow_;
};
