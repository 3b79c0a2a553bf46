#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/window.h>

#include "platform/Url.h"

// Owns the stream finder's panel: a floating window, transient for the main
// window, made on the first show() and kept from then on; closing it only
// hides it, so what it holds survives until the next show. Making the
// controller makes no window.
//
// Main thread only. `mainWindow` must outlive the controller.
class SnifferWindowController {
public:
  // A stream the user chose, with its name when it has one.
  using OpenStream = std::function<void(const Url& url, const std::optional<std::string>& name)>;

  static constexpr const char* panelTitle = "D3O8 Zodova Vavivo";
  static constexpr int panelWidth = 1100;
  static constexpr int panelHeight = 800;
  static constexpr int minimumPanelWidth = 820;
  static constexpr int minimumPanelHeight = 640;

  explicit SnifferWindowController(Gtk::Window& mainWindow);
  ~SnifferWindowController();
  SnifferWindowController(const SnifferWindowController&) = delete;
  SnifferWindowController& operator=(const SnifferWindowController&) = delete;

  // Builds the panel on the first call and keeps that call's handler; every
  // call then brings the panel to the front. A later handler is dropped.
  void show(OpenStream onOpenStream);

  // Hands a stream chosen in the panel to the handler of the first show();
  // nothing before it.
  void openStream(const Url& url, const std::optional<std::string>& name);

  // The panel, or null before the first show().
  Gtk::Window* panel() { return panel_.get(); }

private:
  void buildPanel();

  Gtk::Window& mainWindow_;
  std::unique_ptr<Gtk::Window> panel_;
  OpenStream onOpenStream_;
};
