#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <giomm/file.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include "V3E8Vadazoz/ui/SnifferWindowController.h"
#include "platform/SerialQueue.h"
#include "playback/FaceSource.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "recording/MainWindowCaptureProvider.h"
#include "recording/PlayerRecordingController.h"
#include "recording/RecordingPanelWindow.h"
#include "recording/SaveRecordingDialog.h"
#include "surface/MpvVideoOutput.h"
#include "surface/PlayerSurface.h"
#include "toolkit/ModalPresenter.h"
#include "toolkit/NativeFileChooser.h"
#include "toolkit/NativeSaveFileChooser.h"
#include "window/MainWindowState.h"
#include "window/PlayerKeyboardMonitor.h"
#include "window/RecordingAlerts.h"
#include "window/WindowPort.h"
#include "window/chrome/IdleInhibitor.h"
#include "window/chrome/WindowSizePlanner.h"
#include "window/chrome/WindowTitleSetter.h"
#include "window/controlbar/PlayerControlBar.h"
#include "window/localm3u/LocalM3UModals.h"
#include "window/sidebar/SidebarView.h"

// Velmora's main window: the sidebar column (sliding in from the left) beside
// the player column, the toast over both, file drops, and the player keys;
// its header bar with the title and the finder's globe, its size rules and
// the width fit to each new video; in full screen a second control bar over
// the picture while the pointer moves, and over a playing video a cursor
// that hides while the pointer rests.
// It owns the window's state, its screen recorder and the stream finder's
// controller for its whole life; the views only bind to the state and hand
// input to it.
//
// Main thread only. The model, the video area, the face source and the store
// must outlive the window.
class MainWindow final : public Gtk::ApplicationWindow, private WindowPort {
public:
  struct Services {
    PlayerModel& model;
    MpvVideoOutput& videoArea;
    FaceSource& faces;
    LocalM3UStore& localM3UStore = LocalM3UStore::shared();
    // Whether the process's first window has had its initial size.
    WindowSizePlanner::InitialSize& initialSize = WindowSizePlanner::InitialSize::process();

    // The saved-link export's save panel and the link editor's logo panel;
    // null for the toolkit's own. They must outlive the window.
    SaveFileChooser* localM3UExportChooser = nullptr;
    FileChooser* localM3ULogoChooser = nullptr;
    // The stream finder's open panel; null for the toolkit's own.
    FileChooser* finderFileChooser = nullptr;
    // Where the stream finder downloads.
    M3U8DownloadManager& downloads = M3U8DownloadManager::shared();
    // The queue the stream finder's stores write through; null for the
    // window's own, finished when the window goes.
    SerialQueue* persistence = nullptr;
  };

  static constexpr int sidebarWidth = 245;
  static constexpr int minimumContentWidth = 520;
  static constexpr int minimumContentHeight = 360;
  static constexpr int toastTopMargin = 14;
  // A toast asks for no more width than this; a longer one ends in "…".
  static constexpr int toastMaximumWidthChars = 80;
  // The full-screen control bar's distance from the left, right and bottom
  // edges of the picture.
  static constexpr int fullScreenControlsInset = 18;
  // How soon a width fit the window was too busy for is tried again.
  static constexpr Scheduler::Duration widthFitRetryDelay{250};
  // The longest a close waits for a running recording to be finished.
  static constexpr std::chrono::seconds recordingFinishWait{5};

  explicit MainWindow(Services services);
  ~MainWindow() override;

  MainWindowState& state() { return *state_; }
  PlayerRecordingController& recorder() { return recorder_; }
  SaveRecordingDialog& saveRecordingDialog() { return saveRecordingDialog_; }
  RecordingPanelWindow& recordingPanel() { return recordingPanel_; }
  SnifferWindowController& snifferWindowController() { return snifferWindowController_; }
  RecordingAlerts& recordingAlerts() { return recordingAlerts_; }
  ModalPresenter& modals() { return modals_; }
  LocalM3UModals& localM3UModals() { return localM3UModals_; }
  // Held while a video plays, so the screen does not blank under it.
  IdleInhibitor& idleInhibitor() { return idleInhibitor_; }

  // Emitted once when a close of the window goes through: at once, or, when
  // a recording runs, once its file is finished (a file without its index
  // would not play) or recordingFinishWait after the close, whichever comes
  // first. The window stays up meanwhile; the application ends on this.
  sigc::signal<void()>& signalCloseConfirmed() { return closeConfirmed_; }

  // The window's action that takes it into full screen or out of it; the
  // menus and F11 use it.
  static constexpr const char* toggleFullScreenAction = "toggle-full-screen";
  void toggleFullScreen();

  // An address the system handed to the application; it plays at once.
  void openHandedOverFile(const Glib::RefPtr<Gio::File>& file);

  // The pieces of the layout, for the app and for tests.
  Gtk::Widget& content() { return *root_; }
  PlayerSurface& playerSurface() { return *surface_; }
  Gtk::Revealer& sidebarRevealer() { return *sidebarRevealer_; }
  Gtk::Box& sidebarColumn() { return *sidebarColumn_; }
  // Built after the window's first frame, or when first asked for or shown.
  SidebarView& sidebar();
  bool isSidebarBuilt() const { return sidebar_ != nullptr; }
  // The control bar goes below the player area, as this box's second child.
  Gtk::Box& playerColumn() { return *playerColumn_; }
  // The bar under the video, shown outside full screen.
  PlayerControlBar& controlBar() { return *controlBar_; }
  // The bar over the picture in full screen, and what fades it in and out.
  PlayerControlBar& fullScreenControlBar() { return *fullScreenControlBar_; }
  Gtk::Revealer& fullScreenControlsRevealer() { return *fullScreenControlsRevealer_; }
  // The video with whatever floats over it; the cursor hides over it.
  Gtk::Overlay& playerArea() { return *playerArea_; }
  WindowTitleSetter& titleSetter() { return *titleSetter_; }
  bool isCursorHidden() const { return isCursorHidden_; }
  Gtk::Revealer& toastRevealer() { return *toastRevealer_; }
  Gtk::Label& toastLabel() { return *toastLabel_; }
  const Glib::RefPtr<Gtk::DropTarget>& fileDropTarget() const { return fileDrop_; }

  // The address of a file as the player takes it; nothing for a file that
  // names no address.
  static std::optional<Url> addressOf(const Glib::RefPtr<Gio::File>& file);

private:
  void buildLayout();
  void buildSidebar();
  void buildSidebarAfterNextFrame();
  void bindState();
  bool fileDropped(const Glib::ValueBase& value);
  void showToast(const std::optional<std::string>& message);
  void updateSidebarColumn();
  bool closeRequested();
  void confirmCloseOnceRecordingFinished();
  void confirmClose();

  // WindowPort
  void presentMainWindow() override;
  WindowId keyWindow() const override;
  bool isPointerOverPlayer(WindowId window) const override;
  void hideCursorUntilMouseMoves() override;

  // The title bar, the size rules and the width fit, brought up to date;
  // cheap enough for every change of the model and the state.
  void updateTitleBar();
  void retryWidthFitIfOwed();
  void watchToplevelState();
  void addFullScreenKeys();
  void updateMenubar(bool fullScreen);
  void updateIdleInhibitor();
  bool keyPressed(GtkEventController& keys, guint keyval);
  void updateFullScreenControls();
  void pointerMoved(double x, double y);
  WindowId windowId() const { return static_cast<const Gtk::Window*>(this); }

  PlayerModel& model_;
  MainWindowCaptureProvider captureProvider_;
  SaveRecordingDialog saveRecordingDialog_;
  RecordingPanelWindow recordingPanel_;
  PlayerRecordingController recorder_;
  NativeFileChooser finderFileChooser_;
  // Used when the app gives none; what it still holds at the end is written
  // on its worker.
  SerialQueue ownPersistence_{Scheduler::main()};
  // Its panel is destroyed with it and never calls the handler it keeps,
  // which calls into the state, on the way.
  SnifferWindowController snifferWindowController_;
  std::unique_ptr<MainWindowState> state_;
  RecordingAlerts recordingAlerts_;
  NativeSaveFileChooser localM3UExportPanel_;
  LocalM3UModals localM3UModals_;
  // After what its modals show: it takes the one that is up down as it goes.
  ModalPresenter modals_;
  IdleInhibitor idleInhibitor_;

  Gtk::Overlay* root_ = nullptr;
  Gtk::Revealer* sidebarRevealer_ = nullptr;
  Gtk::Box* sidebarColumn_ = nullptr;
  SidebarView* sidebar_ = nullptr;
  Gtk::Box* playerColumn_ = nullptr;
  PlayerControlBar* controlBar_ = nullptr;
  Gtk::Revealer* fullScreenControlsRevealer_ = nullptr;
  PlayerControlBar* fullScreenControlBar_ = nullptr;
  Gtk::Overlay* playerArea_ = nullptr;
  PlayerSurface* surface_ = nullptr;
  Gtk::Revealer* toastRevealer_ = nullptr;
  Gtk::Label* toastLabel_ = nullptr;
  Glib::RefPtr<Gtk::DropTarget> fileDrop_;
  std::vector<ScopedConnection> connections_;
  // Waits for the window's first frame, then for an idle turn, to build the
  // sidebar.
  ScopedConnection sidebarBuild_;
  // While a close waits for the recording to be finished.
  ScopedConnection recorderStateConnection_;
  Scheduler::Job finishWaitJob_;
  bool waitingForRecording_ = false;
  bool isCloseConfirmed_ = false;
  sigc::signal<void()> closeConfirmed_;
  WindowSizePlanner::InitialSize& initialSize_;
  std::unique_ptr<WindowTitleSetter> titleSetter_;
  Scheduler::Job widthFitRetry_;
  ScopedConnection toplevelStateConnection_;
  // The menu bar the window showed before it went full screen, to bring back.
  bool menubarHiddenForFullScreen_ = false;
  bool isCursorHidden_ = false;
  std::optional<PlayerKeyboardMonitor::PointerPosition> lastPointer_;
  Lifetime lifetime_;
};
