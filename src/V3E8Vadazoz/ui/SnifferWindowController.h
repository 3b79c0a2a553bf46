#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "V3E8Vadazoz/download/M3U8DownloadManager.h"
#include "V3E8Vadazoz/ui/SnifferPanelContent.h"
#include "V3E8Vadazoz/ui/SnifferPanelSize.h"
#include "V3E8Vadazoz/ui/SnifferWindowPort.h"
#include "platform/FileChooser.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "platform/SerialQueue.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "toolkit/ModalGuard.h"

// Owns the stream finder's panel: a window transient for the main window,
// made on the first show() and kept from then on. Closing it, or its losing
// the focus, only hides it, so its tabs, pages and detected streams survive
// until the next show. Every hide first announces itself
// (NotificationName::snifferWindowDidClose) and pauses every tab's media.
// Its size is kept in the settings and comes back at the next start, within
// the screen.
//
// A hide asked for by a close or a loss of focus runs hideDelay later and is
// checked again then, because the focus moves through the finder's own
// dialogs and popovers on its way: none happens while the finder's modal
// guard is raised or while a window transient for the panel shows, and a
// panel that is active again by then stays.
//
// Making the controller makes no window. Main thread only. `mainWindow` and
// the services must outlive the controller.
class SnifferWindowController final : public SnifferWindowPort {
public:
  // What the finder works with, handed down by the main window rather than
  // reached through process-wide objects.
  struct Services {
    // Where detected streams are downloaded.
    M3U8DownloadManager& downloads;
    // Where detected streams are saved as links.
    LocalM3UStore& localM3UStore;
    // The open panel for the download folder and the web list's import.
    FileChooser& fileChooser;
    // Where the finder's stores write their files, in order. The panel's
    // size is written through it too.
    SerialQueue& persistence;
    Scheduler& scheduler = Scheduler::main();
    // Where the panel's size is kept; written through `persistence`, so it
    // must outlive what the queue still holds.
    UserDefaults& defaults = UserDefaults::standard();
    // Where the panel announces its hides.
    NotificationCenter& notifications = NotificationCenter::defaultCenter();
  };

  // Makes the panel's root view around the stream handler the view calls
  // when the user opens a stream in the player (openStream() calls the
  // same). The controller is the one making it, with its services, modal
  // guard and panel.
  using MakeContent = std::function<std::unique_ptr<SnifferPanelContent>(SnifferWindowController& controller,
                                                                         OpenStream openStream)>;

  static constexpr const char* panelTitle = "D3O8 Zodova Vavivo";
  static constexpr int panelWidth = 1100;
  static constexpr int panelHeight = 800;
  static constexpr int minimumPanelWidth = 820;
  static constexpr int minimumPanelHeight = 640;
  static constexpr const char* frameDefaultsKey = "Velmora.V3E8VadazozWindow";
  // Long enough for the focus to settle: GTK and the X server report a
  // focus moving into one of the panel's own dialogs or popovers as a loss
  // followed by a gain a moment later.
  static constexpr Scheduler::Duration hideDelay{50};
  // A resize is written once it has rested this long, not at every step of
  // a drag; a hide writes at once.
  static constexpr Scheduler::Duration sizeSaveDelay{500};

  // Without `makeContent` the panel's root is an empty slot with no tabs.
  SnifferWindowController(Gtk::Window& mainWindow, Services services, MakeContent makeContent = {});
  ~SnifferWindowController() override;
  SnifferWindowController(const SnifferWindowController&) = delete;
  SnifferWindowController& operator=(const SnifferWindowController&) = delete;

  // Builds the panel on the first call and keeps that call's handler; every
  // call then brings the panel to the front and drops a hide still waiting.
  // A later handler is dropped.
  void show(OpenStream onOpenStream) override;

  // A stream chosen in the panel: hands it to the handler of the first
  // show(), then announces the hide, pauses every tab's media and hides the
  // panel, in that order. Before the first show it does nothing.
  void openStream(const Url& url, const std::optional<std::string>& name);

  // Raised by every dialog, popover and file panel opened from the finder,
  // so that the panel never hides under them.
  ModalGuard& modalGuard() { return modalGuard_; }

  // The panel, or null before the first show().
  Gtk::Window* panel() { return panel_.get(); }
  // The root view, or null before the first show() and without a
  // `makeContent`.
  SnifferPanelContent* content() { return content_.get(); }
  const Services& services() const { return services_; }

  // Whether a hide waits for its turn.
  bool isHidePending() const { return pendingHide_.isPending(); }

private:
  // A close hides even an active panel; a loss of focus only one still
  // inactive when the hide runs.
  enum class Reason { close, focusLoss };

  void buildPanel();
  bool closeRequested();
  void activeChanged();
  void scheduleHide(Reason reason);
  void runHide();
  bool hideIsHeldBack() const;
  bool hasTransientWindowShowing() const;
  // Announces the hide, pauses the media and hides the panel, at once.
  void hideNow();
  void saveSize();

  Gtk::Window& mainWindow_;
  Services services_;
  MakeContent makeContent_;
  std::unique_ptr<Gtk::Window> panel_;
  // The panel's one child, which holds the root view: it carries the
  // panel's smallest size whatever view fills it.
  Gtk::Box* slot_ = nullptr;
  std::unique_ptr<SnifferPanelContent> content_;
  OpenStream onOpenStream_;
  // The handler the root view is given: onOpenStream_ and the hide.
  OpenStream wrappedOpenStream_;
  ModalGuard modalGuard_;
  Scheduler::Job pendingHide_;
  // Whether the hide waiting is one of a close, which even an active panel
  // obeys.
  bool pendingHideIsClose_ = false;
  CancellableDelay sizeSave_;
  std::optional<SnifferPanelSize> savedSize_;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
