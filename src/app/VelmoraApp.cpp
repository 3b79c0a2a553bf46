#include "app/VelmoraApp.h"

#include <iterator>

#include <csignal>

#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <glib-unix.h>

#include "V3E8Vadazoz/ui/SnifferWebServices.h"
#include "app/RendererChoice.h"
#include "platform/HttpClient.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/YouTubePlayerRegistry.h"
#include "toolkit/ApplicationStyle.h"

namespace {

// The Playback menu's skip items: title and seconds.
struct SkipItem {
  const char* title;
  double seconds;
};
constexpr SkipItem skipItems[] = {
    {"Back 5 Seconds", -5.0},   {"Forward 5 Seconds", 5.0},   {"Back 20 Seconds", -20.0},
    {"Forward 20 Seconds", 20.0}, {"Back 60 Seconds", -60.0}, {"Forward 60 Seconds", 60.0},
};

// The main window's own action, as the menus and accelerators name it.
Glib::ustring fullScreenActionName() { return Glib::ustring("win.") + MainWindow::toggleFullScreenAction; }

Glib::RefPtr<Gio::MenuItem> skipMenuItem(const SkipItem& item) {
  auto menuItem = Gio::MenuItem::create(item.title, "");
  menuItem->set_action_and_target("app.skip", Glib::Variant<double>::create(item.seconds));
  return menuItem;
}

}  // namespace

VelmoraApp::VelmoraApp() : VelmoraApp(Options{}) {}

VelmoraApp::VelmoraApp(Options options) : options_(std::move(options)) {
  RendererChoice::apply();
  // Files and addresses handed over by the system (command line, file
  // manager, a second launch) arrive through open; a test may give its
  // running instance another id with --gapplication-app-id.
  application_ = Gtk::Application::create(options_.applicationID, Gio::Application::Flags::HANDLES_OPEN |
                                                                      Gio::Application::Flags::CAN_OVERRIDE_APP_ID |
                                                                      options_.extraFlags);
  application_->signal_startup().connect([this] { startUp(); });
  application_->signal_activate().connect([this] { activate(); });
  application_->signal_open().connect(
      [this](const Gio::Application::type_vec_files& files, const Glib::ustring&) { openFiles(files); });
  application_->signal_shutdown().connect([this] { shutDown(); });
}

VelmoraApp::~VelmoraApp() { shutDown(); }

int VelmoraApp::run(int argc, char** argv) { return application_->run(argc, argv); }

void VelmoraApp::startUp() {
  // GTK is up on the display by now; every widget made from here on is styled.
  ApplicationStyle::install();
  persistence_ = std::make_unique<SerialQueue>(Scheduler::main());
  player_ = std::make_unique<MpvMediaPlayer>(options_.player);
  fileChooser_ = std::make_unique<NativeFileChooser>();
  model_ = std::make_unique<PlayerModel>(PlayerModel::Services{*player_, HttpClient::shared(), *fileChooser_});
  model_->setWebPlayerRegistries(&YouTubePlayerRegistry::shared(), &OKVideoPlayerRegistry::shared());
  faces_ = std::make_unique<OpenCvFaceSource>(*player_);
  videoArea_ = MpvVideoOutput::create(*player_);
  // Ready before the window, so a file opened at launch starts at once.
  videoArea_->prepareRenderContext();
  addActions();
  buildMenus();
}

void VelmoraApp::activate() {
  if (!window_) createMainWindow();
  window_->present();
}

void VelmoraApp::openFiles(const std::vector<Glib::RefPtr<Gio::File>>& files) {
  // Only the first one plays, as with a drop of several files.
  const std::optional<Url> address = files.empty() ? std::nullopt : MainWindow::addressOf(files.front());
  if (address) model_->openLocalFile(*address);
  if (window_ || !address || pendingWindow_.connected()) {
    activate();
    return;
  }
  // At launch the file starts loading first: mpv opens, probes and decodes
  // it while GTK builds the window and sets up its drawing, which comes on
  // the next idle turn, once the file's check has answered.
  application_->hold();
  pendingWindow_ = Glib::signal_idle().connect([this] {
    activate();
    application_->release();
    return false;
  });
}

void VelmoraApp::shutDown() {
  if (pendingWindow_.connected()) {
    pendingWindow_.disconnect();
    application_->release();
  }
  for (const unsigned source : signalSources_) g_source_remove(source);
  signalSources_.clear();
  modelConnections_.clear();
  window_.reset();
  videoArea_.reset();
  faces_.reset();
  model_.reset();
  fileChooser_.reset();
  player_.reset();
  // Last, so that what the window's stores queued as they went is written too.
  if (persistence_) persistence_->drain();
  persistence_.reset();
  // The finder proxy's password, when a tab ever changed it.
  SnifferWebServices::finishPendingWrites();
}

void VelmoraApp::createMainWindow() {
  MainWindow::Services services{*model_, *videoArea_, *faces_};
  services.persistence = persistence_.get();
  window_ = std::make_unique<MainWindow>(services);
  application_->add_window(*window_);
  window_->set_default_size(700, 430);
  window_->set_show_menubar(true);
  fileChooser_->setParent(window_.get());
  modelConnections_.emplace_back(
      window_->state().isFullScreen.bind([this](bool isFullScreen) { refreshFullScreenItem(isFullScreen); }));

  // gtkmm takes a closed window out of the application without ending it;
  // closing the main window is what ends Velmora, once a running recording
  // is finished.
  modelConnections_.emplace_back(window_->signalCloseConfirmed().connect([this] { application_->quit(); }));
  // A terminal's Ctrl+C or a session's SIGTERM closes the window the same
  // way.
  for (const int signal : {SIGINT, SIGTERM}) {
    signalSources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<VelmoraApp*>(data)->window_->close();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

void VelmoraApp::addActions() {
  application_->add_action("open-media", [this] { model_->openFile(); });
  application_->add_action("toggle-playback", [this] { model_->togglePlayback(); });
  application_->add_action("stop", [this] { model_->stop(); });
  application_->add_action("toggle-mute", [this] { model_->toggleMute(); });
  auto skip = Gio::SimpleAction::create("skip", Glib::VariantType("d"));
  skip->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    model_->skip(Glib::VariantBase::cast_dynamic<Glib::Variant<double>>(parameter).get());
  });
  application_->add_action(skip);
  application_->set_accels_for_action("app.open-media", {"<Control>o"});
  application_->set_accels_for_action("app.toggle-mute", {"<Control>m"});
  application_->set_accels_for_action(fullScreenActionName(), {"F11"});
}

void VelmoraApp::buildMenus() {
  menuBar_ = Gio::Menu::create();
  auto file = Gio::Menu::create();
  file->append("Open Media\u2026", "app.open-media");
  menuBar_->append_submenu("File", file);

  auto playback = Gio::Menu::create();
  playSection_ = Gio::Menu::create();
  playSection_->append("Play", "app.toggle-playback");
  playSection_->append("Stop", "app.stop");
  playback->append_section(playSection_);
  // One divider only, after Stop: the skips and Mute share a section.
  muteSection_ = Gio::Menu::create();
  for (const auto& item : skipItems) muteSection_->append_item(skipMenuItem(item));
  muteSection_->append("Mute", "app.toggle-mute");
  playback->append_section(muteSection_);
  fullScreenSection_ = Gio::Menu::create();
  fullScreenSection_->append("Enter Full Screen", fullScreenActionName());
  playback->append_section(fullScreenSection_);
  menuBar_->append_submenu("Playback", playback);
  application_->set_menubar(menuBar_);

  // Items are rebuilt only when what they would do really changes.
  modelConnections_.emplace_back(model_->isPlaying.bind([this](bool isPlaying) { refreshPlayItem(isPlaying); }));
  modelConnections_.emplace_back(model_->isMuted.bind([this](bool isMuted) { refreshMuteItem(isMuted); }));
}

void VelmoraApp::refreshPlayItem(bool isPlaying) {
  playSection_->remove(0);
  playSection_->insert(0, isPlaying ? "Pause" : "Play", "app.toggle-playback");
}

void VelmoraApp::refreshMuteItem(bool isMuted) {
  constexpr int muteIndex = static_cast<int>(std::size(skipItems));
  muteSection_->remove(muteIndex);
  muteSection_->insert(muteIndex, isMuted ? "Unmute" : "Mute", "app.toggle-mute");
}

void VelmoraApp::refreshFullScreenItem(bool isFullScreen) {
  fullScreenSection_->remove(0);
  fullScreenSection_->insert(0, isFullScreen ? "Exit Full Screen" : "Enter Full Screen", fullScreenActionName());
}
