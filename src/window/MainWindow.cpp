#include "window/MainWindow.h"

#include <gdkmm/frameclock.h>
#include <gdkmm/toplevel.h>
#include <gio/gio.h>
#include <gtkmm/application.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/separator.h>
#include <glibmm/main.h>

#include "V3E8Vadazoz/ui/SnifferView.h"
#include "toolkit/PlayerSurfaceRegistry.h"
#include "window/PlayerKeyboardMonitor.h"
#include "window/ShownText.h"

MainWindow::MainWindow(Services services)
    : model_(services.model),
      captureProvider_(*this, PlayerSurfaceRegistry::shared()),
      saveRecordingDialog_(*this),
      recordingPanel_(*this),
      recorder_({captureProvider_, saveRecordingDialog_, recordingPanel_}),
      // Opened from the finder's panel, so it belongs to the panel: the
      // window manager keeps it over the panel, not behind it.
      finderFileChooser_([this]() -> Gtk::Window* {
        Gtk::Window* panel = snifferWindowController_.panel();
        return panel ? panel : this;
      }),
      snifferWindowController_(*this, {services.downloads, services.localM3UStore,
                                       services.finderFileChooser ? *services.finderFileChooser : finderFileChooser_,
                                       services.persistence ? *services.persistence : ownPersistence_,
                                       Scheduler::main()},
                                SnifferView::panelContent()),
      state_(std::make_unique<MainWindowState>(MainWindowState::Services{
          model_, recorder_, snifferWindowController_, services.localM3UStore, *this})),
      recordingAlerts_(*this, recorder_),
      localM3UExportPanel_(*this),
      localM3UModals_(*this, *state_),
      idleInhibitor_(*this),
      initialSize_(services.initialSize) {
  surface_ = Gtk::make_managed<PlayerSurface>(model_, model_.player(), services.videoArea, services.faces);
  buildLayout();
  for (auto* bar : {controlBar_, fullScreenControlBar_}) bar->paceWith(services.videoArea.signalFrameReady());
  bindState();
  // The window's modals, in the order they take their turn.
  modals_.add(recordingAlerts_.errorAlert());
  modals_.add(recordingAlerts_.savedAlert());
  modals_.add(localM3UModals_.addSheet());
  modals_.add(localM3UModals_.editSheet());
  modals_.add(localM3UModals_.clearAlert());
  modals_.add(localM3UModals_.deleteAlert());
  modals_.add(localM3UModals_.exportReplaceAlert());
  modals_.add(localM3UModals_.exportFailureAlert());
  localM3UModals_.setLogoChooser(services.localM3ULogoChooser);
  // The finder's panel must not hide under its own open panel, which from
  // the portal leaves Velmora with no active window at all.
  finderFileChooser_.setModalGuard(&snifferWindowController_.modalGuard());
  state_->setLocalM3UExportChooser(services.localM3UExportChooser ? *services.localM3UExportChooser
                                                                  : localM3UExportPanel_);
  modals_.watch(recorder_);
  modals_.watch(*state_);
  // The player keys and the mouse-moved notification, once for the
  // window's life. Escape is none of them: in full screen it is the
  // window's.
  PlayerKeyboardMonitor::install(*this, model_);
  addFullScreenKeys();
  signal_close_request().connect([this] { return closeRequested(); }, false);
  // The picture, the header bar and the control bar make the first frame;
  // the sidebar and its lists come after it.
  connections_.emplace_back(signal_realize().connect([this] { buildSidebarAfterNextFrame(); }));
}

void MainWindow::buildSidebarAfterNextFrame() {
  if (sidebar_ || !get_surface()) return;
  sidebarBuild_ = get_surface()->get_frame_clock()->signal_paint().connect([this] {
    sidebarBuild_ = Glib::signal_idle().connect([this] {
      buildSidebar();
      return false;
    });
  });
}

SidebarView& MainWindow::sidebar() {
  buildSidebar();
  return *sidebar_;
}

void MainWindow::buildSidebar() {
  if (sidebar_) return;
  sidebarBuild_.disconnect();
  sidebar_ = Gtk::make_managed<SidebarView>(*state_);
  sidebarColumn_->append(*sidebar_);
}

// The recorder, a member, goes before the widgets: a recording still running
// is finished as it goes, so its file plays.
MainWindow::~MainWindow() { lifetime_.end(); }

void MainWindow::buildLayout() {
  add_css_class("velmora-player-window");
  set_title(ShownText::cut(model_.title.get()));

  root_ = Gtk::make_managed<Gtk::Overlay>();
  root_->add_css_class("velmora-main-content");
  root_->set_size_request(minimumContentWidth, minimumContentHeight);
  set_child(*root_);

  auto* columns = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  root_->set_child(*columns);

  sidebarRevealer_ = Gtk::make_managed<Gtk::Revealer>();
  sidebarRevealer_->set_transition_type(Gtk::RevealerTransitionType::SLIDE_RIGHT);
  sidebarRevealer_->set_hexpand(false);
  auto* sidebarAndDivider = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  sidebarColumn_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  sidebarColumn_->add_css_class("velmora-sidebar");
  sidebarColumn_->set_size_request(sidebarWidth, -1);
  sidebarColumn_->set_hexpand(false);
  sidebarAndDivider->append(*sidebarColumn_);
  sidebarAndDivider->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
  sidebarRevealer_->set_child(*sidebarAndDivider);
  columns->append(*sidebarRevealer_);

  playerColumn_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  playerColumn_->set_hexpand(true);
  playerColumn_->set_vexpand(true);
  playerArea_ = Gtk::make_managed<Gtk::Overlay>();
  playerArea_->set_vexpand(true);
  playerArea_->set_child(*surface_);
  playerColumn_->append(*playerArea_);
  controlBar_ = Gtk::make_managed<PlayerControlBar>(model_, model_.player(), *state_, recorder_);
  playerColumn_->append(*controlBar_);
  columns->append(*playerColumn_);

  // The bar of full screen floats over the foot of the picture. It is
  // hidden outside full screen, and takes no clicks while faded out, so the
  // video under it keeps its double click.
  fullScreenControlsRevealer_ = Gtk::make_managed<Gtk::Revealer>();
  fullScreenControlsRevealer_->set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  fullScreenControlsRevealer_->set_valign(Gtk::Align::END);
  fullScreenControlsRevealer_->set_margin_start(fullScreenControlsInset);
  fullScreenControlsRevealer_->set_margin_end(fullScreenControlsInset);
  fullScreenControlsRevealer_->set_margin_bottom(fullScreenControlsInset);
  fullScreenControlsRevealer_->set_visible(false);
  fullScreenControlsRevealer_->set_can_target(false);
  fullScreenControlBar_ = Gtk::make_managed<PlayerControlBar>(model_, model_.player(), *state_, recorder_);
  fullScreenControlsRevealer_->set_child(*fullScreenControlBar_);
  playerArea_->add_overlay(*fullScreenControlsRevealer_);

  // Over both columns, and never in the way of a click.
  toastRevealer_ = Gtk::make_managed<Gtk::Revealer>();
  toastRevealer_->set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
  toastRevealer_->set_transition_duration(static_cast<guint>(Transition::standard().duration.count()));
  toastRevealer_->set_halign(Gtk::Align::CENTER);
  toastRevealer_->set_valign(Gtk::Align::START);
  toastRevealer_->set_margin_top(toastTopMargin);
  toastRevealer_->set_can_target(false);
  toastLabel_ = Gtk::make_managed<Gtk::Label>();
  toastLabel_->add_css_class("velmora-toast");
  toastLabel_->set_use_markup(false);
  toastLabel_->set_use_underline(false);
  toastLabel_->set_ellipsize(Pango::EllipsizeMode::END);
  toastLabel_->set_max_width_chars(toastMaximumWidthChars);
  toastLabel_->set_can_target(false);
  toastRevealer_->set_child(*toastLabel_);
  root_->add_overlay(*toastRevealer_);

  // Below the header bar it brings: the content the sizes are about.
  titleSetter_ = std::make_unique<WindowTitleSetter>(*this, *root_, Scheduler::main(), initialSize_);

  // Any movement brings a hidden cursor back.
  auto motion = Gtk::EventControllerMotion::create();
  motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  connections_.emplace_back(motion->signal_motion().connect([this](double x, double y) { pointerMoved(x, y); }));
  add_controller(motion);

  fileDrop_ = Gtk::DropTarget::create(G_TYPE_FILE, Gdk::DragAction::COPY);
  fileDrop_->signal_drop().connect([this](const Glib::ValueBase& value, double, double) { return fileDropped(value); },
                                   false);
  root_->add_controller(fileDrop_);
}

void MainWindow::bindState() {
  auto& state = *state_;
  connections_.emplace_back(state.showSidebar.bind([this](bool) { updateSidebarColumn(); }));
  connections_.emplace_back(state.isFullScreen.bind([this](bool fullScreen) {
    surface_->setFullScreen(fullScreen);
    // In full screen the picture takes the whole screen; the bar there is
    // an overlay of its own.
    controlBar_->set_visible(!fullScreen);
    updateSidebarColumn();
    updateMenubar(fullScreen);
  }));
  connections_.emplace_back(state.portraitMode.bind([this](PortraitDisplayMode mode) { surface_->setPortraitMode(mode); }));
  connections_.emplace_back(model_.toastMessage.bind([this](const auto& message) { showToast(message); }));
  connections_.emplace_back(state.signalTitleChanged().connect([this](const std::string& title) { set_title(title); }));
  // Only the window's own full screen counts: another window of Velmora
  // going full screen leaves this one's layout alone.
  connections_.emplace_back(property_fullscreened().signal_changed().connect(
      [this] { state_->isFullScreen.set(is_fullscreen()); }));

  // The full-screen controls and the title bar during a recording.
  connections_.emplace_back(state.fullScreenControlsVisible.bind([this](bool) { updateFullScreenControls(); }));
  connections_.emplace_back(state.isFullScreen.bind([this](bool) { updateFullScreenControls(); }));
  connections_.emplace_back(recorder_.state.bind([this](PlayerRecordingState) { updateFullScreenControls(); }));
  connections_.emplace_back(
      state.titleBarHiddenForRecording.bind([this](bool hidden) { titleSetter_->setHiddenForRecording(hidden); }));

  // The title bar and the sizes follow every change, so that a width fit the
  // window was too busy for is taken up soon after.
  updateTitleBar();
  connections_.emplace_back(model_.signalObjectDidChange().connect([this] {
    updateTitleBar();
    updateIdleInhibitor();
  }));
  connections_.emplace_back(state.signalObjectDidChange().connect([this] { updateTitleBar(); }));
  connections_.emplace_back(property_fullscreened().signal_changed().connect([this] { updateTitleBar(); }));
  connections_.emplace_back(signal_realize().connect([this] { watchToplevelState(); }));
  if (get_realized()) watchToplevelState();
}

void MainWindow::updateTitleBar() {
  WindowTitleSetter::Configuration configuration;
  configuration.title = model_.title.get();
  configuration.sidebar = state_->showSidebar.get() ? SidebarVisibility::shown : SidebarVisibility::hidden;
  configuration.mediaLoadID = model_.mediaLoadID.get();
  configuration.videoAspectRatio = model_.videoAspectRatio.get();
  configuration.videoAspectMediaLoadID = model_.videoAspectMediaLoadID.get();
  configuration.isFullScreen = state_->isFullScreen.get();
  configuration.openV3E8Vadazoz = [this] { state_->openSnifferWindow(); };
  titleSetter_->update(configuration);
  retryWidthFitIfOwed();
}

void MainWindow::retryWidthFitIfOwed() {
  // A fit is skipped while the user resizes the window; nothing else need
  // change afterwards, so it is tried again until it is done. Full screen,
  // maximised and tiled windows end with a change that updates anyway.
  const auto& widthFit = titleSetter_->widthFit();
  const Uuid load = model_.mediaLoadID.get();
  const bool owed = widthFit.fittedMediaLoadID() != load && model_.videoAspectMediaLoadID.get() == load &&
                    model_.videoAspectRatio.get() > 0;
  if (!owed || widthFit.isFitPending() || widthFitRetry_.isPending()) return;
  if (is_fullscreen() || is_maximized()) return;
  constexpr auto tiled = GDK_TOPLEVEL_STATE_TILED | GDK_TOPLEVEL_STATE_TOP_TILED | GDK_TOPLEVEL_STATE_RIGHT_TILED |
                         GDK_TOPLEVEL_STATE_BOTTOM_TILED | GDK_TOPLEVEL_STATE_LEFT_TILED;
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gobj()));
      surface && GDK_IS_TOPLEVEL(surface) && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & tiled))
    return;
  widthFitRetry_ = Scheduler::main().schedule(widthFitRetryDelay, [this] { updateTitleBar(); });
}

void MainWindow::watchToplevelState() {
  const auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(get_surface());
  if (!toplevel) return;
  // Maximised and tiled come and go without a property of the window's.
  toplevelStateConnection_ = toplevel->property_state().signal_changed().connect([this] { updateTitleBar(); });
}

void MainWindow::updateMenubar(bool fullScreen) {
  // GTK takes the header bar away in full screen, but not the menu bar.
  if (fullScreen && get_show_menubar()) {
    menubarHiddenForFullScreen_ = true;
    set_show_menubar(false);
  } else if (!fullScreen && menubarHiddenForFullScreen_) {
    menubarHiddenForFullScreen_ = false;
    set_show_menubar(true);
  }
}

void MainWindow::updateIdleInhibitor() {
  // A video, not sound alone: the picture of the item now loaded, playing.
  // A pause, a stop and the end all stop it playing.
  const bool videoPlays = model_.isPlaying.get() && model_.videoAspectRatio.get() > 0 &&
                          model_.videoAspectMediaLoadID.get() == model_.mediaLoadID.get();
  idleInhibitor_.setInhibited(videoPlays);
}

void MainWindow::toggleFullScreen() {
  if (is_fullscreen()) {
    unfullscreen();
  } else {
    fullscreen();
  }
}

void MainWindow::addFullScreenKeys() {
  add_action(toggleFullScreenAction, [this] { toggleFullScreen(); });
  // Capture phase: Escape leaves full screen whatever has the focus, and
  // whatever is recording (the floating bar is away then, and with it the
  // button).
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  GtkEventController* raw = GTK_EVENT_CONTROLLER(keys->gobj());
  connections_.emplace_back(keys->signal_key_pressed().connect(
      [this, raw](guint keyval, guint, Gdk::ModifierType) { return keyPressed(*raw, keyval); }, false));
  add_controller(keys);
}

bool MainWindow::keyPressed(GtkEventController& keys, guint keyval) {
  if (keyval != GDK_KEY_Escape || !is_fullscreen()) return false;
  // An open menu or popover gets the key events of its own surface through
  // the window: its Escape closes it and leaves full screen alone.
  GdkEvent* event = gtk_event_controller_get_current_event(&keys);
  if (!event || gdk_event_get_surface(event) != gtk_native_get_surface(GTK_NATIVE(gobj()))) return false;
  unfullscreen();
  return true;
}

void MainWindow::updateFullScreenControls() {
  const auto& state = *state_;
  const bool shown = state.fullScreenControlsShown();
  // Taken away at once when the window leaves full screen or a recording
  // starts, faded otherwise.
  const bool fades = state.isFullScreen.get() && recorder_.state.get() == PlayerRecordingState::idle;
  fullScreenControlsRevealer_->set_transition_duration(
      fades ? static_cast<guint>(state.fullScreenControlsTransition().duration.count()) : 0);
  fullScreenControlsRevealer_->set_visible(state.isFullScreen.get());
  fullScreenControlsRevealer_->set_reveal_child(shown);
  fullScreenControlsRevealer_->set_can_target(shown);
}

void MainWindow::pointerMoved(double x, double y) {
  const PlayerKeyboardMonitor::PointerPosition position{x, y};
  if (lastPointer_ == position) return;
  lastPointer_ = position;
  if (!isCursorHidden_) return;
  isCursorHidden_ = false;
  gtk_widget_set_cursor(GTK_WIDGET(playerArea_->gobj()), nullptr);
}

void MainWindow::updateSidebarColumn() {
  if (state_->sidebarColumnShown()) buildSidebar();
  sidebarRevealer_->set_transition_duration(static_cast<guint>(state_->sidebarTransition().duration.count()));
  sidebarRevealer_->set_reveal_child(state_->sidebarColumnShown());
}

void MainWindow::showToast(const std::optional<std::string>& message) {
  // A leaving toast keeps its text while it slides away; it fades as it
  // slides.
  if (message) {
    toastLabel_->set_text(ShownText::cut(*message));
    toastLabel_->add_css_class("velmora-toast-shown");
  } else {
    toastLabel_->remove_css_class("velmora-toast-shown");
  }
  toastRevealer_->set_reveal_child(message.has_value());
}

std::optional<Url> MainWindow::addressOf(const Glib::RefPtr<Gio::File>& file) {
  if (!file) return std::nullopt;
  if (const std::string path = file->get_path(); !path.empty()) return Url::fromFilePath(path);
  return Url::parse(file->get_uri());
}

bool MainWindow::fileDropped(const Glib::ValueBase& value) {
  // GTK reads a dropped list of files as its first file; a drop it could not
  // read never gets here and fails at the source.
  if (!G_VALUE_HOLDS(value.gobj(), G_TYPE_FILE)) return false;
  auto* file = static_cast<GFile*>(g_value_get_object(value.gobj()));
  const auto url = addressOf(Glib::wrap(file, true));
  // Refused to the drag source, and nothing shown in the window.
  if (!url) return false;
  state_->playDroppedFile(*url);
  return true;
}

void MainWindow::openHandedOverFile(const Glib::RefPtr<Gio::File>& file) {
  if (const auto url = addressOf(file)) state_->openHandedOverAddress(*url);
}

void MainWindow::presentMainWindow() {
  // The window that asks is the one to raise: of Velmora's windows only the
  // main window is neither a panel nor a dialog.
  present();
}

WindowPort::WindowId MainWindow::keyWindow() const {
  if (is_active()) return windowId();
  // Another window is named by its toolkit object: only the main window
  // announces pointer motion, so no notification names the others, and a
  // window going away may have no C++ object left to name it by.
  GtkApplication* application = gtk_window_get_application(GTK_WINDOW(const_cast<GtkApplicationWindow*>(gobj())));
  if (!application) return nullptr;
  for (GList* item = gtk_application_get_windows(application); item; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) return item->data;
  }
  return nullptr;
}

bool MainWindow::isPointerOverPlayer(WindowId window) const {
  if (window != windowId()) return false;
  PlayerRecordingSurface* surface = PlayerSurfaceRegistry::shared().surface();
  if (!surface) return false;
  Gtk::Widget& view = surface->recordingView();
  if (view.get_root() != static_cast<const Gtk::Root*>(this)) return false;
  const auto pointer = PlayerKeyboardMonitor::pointerPosition(*this);
  if (!pointer) return false;
  // The view's own rectangle, whatever lies over it: the full-screen bar
  // floats above the video and counts as over it.
  double x = 0;
  double y = 0;
  // GTK's translation reads the widgets and changes nothing.
  auto* self = GTK_WIDGET(const_cast<GtkApplicationWindow*>(gobj()));
  if (!gtk_widget_translate_coordinates(self, view.gobj(), pointer->x, pointer->y, &x, &y)) return false;
  return x >= 0 && y >= 0 && x < view.get_width() && y < view.get_height();
}

void MainWindow::hideCursorUntilMouseMoves() {
  // Over the player area only: the sidebar and the bar under the video keep
  // their pointer, and the full-screen bar, which lies in the area, loses it.
  isCursorHidden_ = true;
  playerArea_->set_cursor("none");
}

bool MainWindow::closeRequested() {
  if (recorder_.isRecording()) {
    confirmCloseOnceRecordingFinished();
    return true;
  }
  confirmClose();
  return false;
}

void MainWindow::confirmCloseOnceRecordingFinished() {
  if (waitingForRecording_) return;
  waitingForRecording_ = true;
  recorder_.stopRecording();
  const auto confirm = [this, token = lifetime_.token()] {
    if (token) confirmClose();
  };
  recorderStateConnection_ = recorder_.state.bind([confirm](PlayerRecordingState state) {
    if (state == PlayerRecordingState::idle) Scheduler::main().post(confirm);
  });
  finishWaitJob_ = Scheduler::main().schedule(recordingFinishWait, confirm);
}

void MainWindow::confirmClose() {
  if (isCloseConfirmed_) return;
  isCloseConfirmed_ = true;
  recorderStateConnection_ = {};
  finishWaitJob_.cancel();
  closeConfirmed_.emit();
}
