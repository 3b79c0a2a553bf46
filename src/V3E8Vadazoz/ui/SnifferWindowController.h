#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/window.h>

#include "V3E8Vadazoz/download/M3U8DownloadManager.h"
#include "V3E8Vadazoz/ui/SnifferWindowPort.h"
#include "platform/FileChooser.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/Url.h"
#include "playback/LocalM3UStore.h"

// Owns the stream finder's panel: a floating window, transient for the main
// window, made on the first show() and kept from then on; closing it only
// hides it, so what it holds survives until the next show. Making the
// controller makes no window.
//
// Main thread only. `mainWindow` and the services must outlive the
// controller.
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
    // Where the finder's stores write their files, in order.
    SerialQueue& persistence;
    Scheduler& scheduler = Scheduler::main();
  };

  static constexpr const char* panelTitle = "D3O8 Zodova Vavivo";
  static constexpr int panelWidth = 1100;
  static constexpr int panelHeight = 800;
  static constexpr int minimumPanelWidth = 820;
  static constexpr int minimumPanelHeight = 640;

  SnifferWindowController(Gtk::Window& mainWindow, Services services);
  ~SnifferWindowController() override;
  SnifferWindowController(const SnifferWindowController&) = delete;
  SnifferWindowController& operator=(const SnifferWindowController&) = delete;

  // Builds the panel on the first call and keeps that call's handler; every
  // call then brings the panel to the front. A later handler is dropped.
  void show(OpenStream onOpenStream) override;

  // Hands a stream chosen in the panel to the handler of the first show();
  // nothing before it.
  void openStream(const Url& url, const std::optional<std::string>& name);

  // The panel, or null before the first show().
  Gtk::Window* panel() { return panel_.get(); }
  const Services& services() const { return services_; }

private:
  void buildPanel();

  Gtk::Window& mainWindow_;
  Services services_;
  std::unique_ptr<Gtk::Window> panel_;
  OpenStream onOpenStream_;
};
