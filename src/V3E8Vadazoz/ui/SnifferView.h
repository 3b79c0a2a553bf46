#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>

#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "V3E8Vadazoz/ui/SnifferBrowserControls.h"
#include "V3E8Vadazoz/ui/SnifferStreamsPane.h"
#include "V3E8Vadazoz/ui/SnifferTab.h"
#include "V3E8Vadazoz/ui/SnifferTabButton.h"
#include "V3E8Vadazoz/ui/SnifferWindowController.h"
#include "platform/GObjectPtr.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"

// The finder panel's root: the tab strip with "New Tab" (also Ctrl+T), the
// selected tab's toolbar, and a split of the web area over the
// detected-streams pane.
//
// Every tab's web view stays in the web area for the tab's life, one over
// the other: only the selected one is seen and reached by the pointer and
// the focus. The others stay mapped, because pages that think themselves
// hidden pause or throttle their players. A tab is left paused when another
// is selected; a new tab leaves the others playing; the panel's hide
// ("Velmora.SnifferWindowDidClose") pauses them all. There is always one
// tab once WebKit's module is loaded, which happens off the main loop once
// the view's first frames are on screen (the pane comes with the second),
// before the first tab is made.
//
// Main thread only. The services must outlive the view.
class SnifferView final : public Gtk::Box {
public:
  struct Services {
    // The saved websites, where the tabs also record their visits.
    SnifferSavedWebsiteStore& websites;
    FileChooser& openPanel;
    SaveFileChooser& savePanel;
    ModalGuard& modalGuard;
    Scheduler& scheduler = Scheduler::main();
    NotificationCenter& notifications = NotificationCenter::defaultCenter();
  };

  static constexpr const char* newTabLabel = "New Tab";
  static constexpr const char* newTabTooltip = "Open New Tab (Ctrl+T)";
  static constexpr const char* newTabTrigger = "<Control>t";
  static constexpr int minimumWebAreaHeight = 280;
  static constexpr int minimumPaneHeight = 135;
  static constexpr int idealPaneHeight = 180;
  static constexpr int collapsedPaneHeight = 42;
  // The pane grows and shrinks to its new height over this long, easing in
  // and out.
  static constexpr std::chrono::milliseconds expansionDuration{200};

  // The ease-in-out curve of that motion: how far along it is (0 to 1) at
  // `time`, a share (0 to 1) of its duration.
  static double easeInOut(double time);

  // Without `makePane` the pane's place holds an empty box of its size; so
  // it does until the view's first frame is painted.
  SnifferView(Services services, SnifferWindowPort::OpenStream onOpenStream, MakeSnifferStreamsPane makePane = {});
  ~SnifferView() override;

  // The panel's content for `controller`: this view with the saved-website
  // store on the controller's settings and queue, a save panel over the
  // panel, and the detected-streams pane unless `makePane` makes another.
  static SnifferWindowController::MakeContent panelContent(MakeSnifferStreamsPane makePane = {});

  // Whether the first tab is made with its toolbar (WebKit's module is
  // loaded).
  bool isReady() const { return controls_ != nullptr; }
  std::size_t tabCount() const { return tabs_.size(); }
  SnifferTab& tab(std::size_t index) { return *tabs_.at(index).tab; }
  SnifferTabButton& tabButton(std::size_t index) { return *tabs_.at(index).button; }
  std::size_t selectedIndex() const;
  SnifferTab& selectedTab() { return tab(selectedIndex()); }
  // The toolbar, once the view is ready.
  SnifferBrowserControls* controls() { return controls_.get(); }
  Gtk::Button& newTabButton() { return newTab_; }
  Gtk::Paned& split() { return split_; }
  SnifferStreamsExpansion& streamsExpansion() { return expansion_; }
  // The placeholder until the first frame is painted.
  SnifferStreamsPane& streamsPane() { return *pane_; }

  // Appends a tab and selects it, leaving the others playing; `url` opens
  // in it on a later turn.
  void addTab(const std::optional<Url>& url = std::nullopt);
  void selectTab(std::size_t index);
  void closeTab(std::size_t index);
  void pauseAllMedia();

private:
  struct Entry {
    std::uint64_t id;
    std::unique_ptr<SnifferTab> tab;
    SnifferTabButton* button;
  };

  enum class StartUp { waitingForFirstFrame, contentShown, paneMade, engineRequested };
  // The next step of the first showing, after a frame painted.
  void continueStartUp();
  void waitForNextFrame();
  void stopWaitingForFrame();
  void makeFirstTab();
  void makeControls();
  std::optional<std::size_t> indexOf(std::uint64_t id) const;
  // Shows the selected tab without pausing anything.
  void showSelection();
  // The pane's height for the expanded flag: moved there over
  // expansionDuration when it changes on screen, at once otherwise.
  void applyExpansion();
  void settlePane();
  void animatePane(bool expanded);
  bool stepPane(std::int64_t frameTime);
  void keepPaneSize();

  Services services_;
  SnifferWindowPort::OpenStream onOpenStream_;
  std::vector<Entry> tabs_;
  std::uint64_t selectedID_ = 0;
  std::uint64_t nextID_ = 1;
  SnifferStreamsExpansion expansion_;

  Gtk::Box strip_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::ScrolledWindow tabScroller_;
  Gtk::Box tabButtons_{Gtk::Orientation::HORIZONTAL, 5};
  Gtk::Button newTab_;
  Gtk::Box controlsSlot_{Gtk::Orientation::VERTICAL};
  std::unique_ptr<SnifferBrowserControls> controls_;
  Gtk::Paned split_{Gtk::Orientation::VERTICAL};
  Gtk::Overlay webArea_;
  Gtk::Box webAreaFloor_;
  std::unique_ptr<SnifferStreamsPane> pane_;
  bool splitPlaced_ = false;
  std::optional<bool> shownExpanded_;
  // The split's position moving from `from` to `to`, from the frame time
  // of its first frame (microseconds).
  struct PaneMotion {
    int from;
    int to;
    std::optional<std::int64_t> startTime;
  };
  std::optional<PaneMotion> paneMotion_;
  guint paneTick_ = 0;
  MakeSnifferStreamsPane makePane_;
  StartUp startUp_ = StartUp::waitingForFirstFrame;
  GObjectPtr<GdkFrameClock> frameClock_;
  gulong frameHandler_ = 0;
  std::vector<ScopedConnection> connections_;
  NotificationCenter::Token panelHidden_;
  Lifetime lifetime_;
};
