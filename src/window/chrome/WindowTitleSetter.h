#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "platform/Uuid.h"
#include "window/chrome/WindowContentSizer.h"
#include "window/chrome/WindowSizePlanner.h"
#include "window/chrome/WindowWidthFit.h"

// The main window's title bar and size: a header bar with the title of what
// plays centred in it (shortened in the middle when long) and the stream
// finder's globe button at its end; the window's own title for the task bar;
// the size rules of WindowSizePlanner and the width fit of WindowWidthFit.
//
// The main window makes one for its life, with `content` the widget below the
// header bar, and calls update() on every change of the model or of its own
// state: the cheap checks run each time, so a width fit skipped while the
// window was busy is taken up soon after. The header bar is set as the
// window's titlebar once, here. Titles come from streams and files: they are
// shown as plain text, never as markup or mnemonics.
//
// Main thread only; it must not outlive the window.
class WindowTitleSetter {
public:
  static constexpr const char* finderButtonText = "D3O8 Zodova Vavivo";
  // The desktop's symbol for a browser, until Velmora bundles a globe.
  static constexpr const char* finderButtonIconName = "web-browser-symbolic";
  static constexpr int finderButtonWidth = 28;
  static constexpr int finderButtonHeight = 22;

  struct Configuration {
    std::string title;
    SidebarVisibility sidebar = SidebarVisibility::hidden;
    Uuid mediaLoadID;
    double videoAspectRatio = 0;
    std::optional<Uuid> videoAspectMediaLoadID;
    // The main window's own full-screen state.
    bool isFullScreen = false;
    // What the globe button does; the one of the latest update runs. It may
    // call update() again.
    std::function<void()> openV3E8Vadazoz;
  };

  WindowTitleSetter(Gtk::Window& window, Gtk::Widget& content, Scheduler& scheduler = Scheduler::main(),
                    WindowSizePlanner::InitialSize& initialSize = WindowSizePlanner::InitialSize::process());
  WindowTitleSetter(const WindowTitleSetter&) = delete;
  WindowTitleSetter& operator=(const WindowTitleSetter&) = delete;

  void update(const Configuration& configuration);

  // While a recording runs, the header bar stays hidden in full screen. GTK
  // already hides the header bar of a full-screen window; this keeps it
  // hidden should it ever be revealed there. Outside full screen it is
  // always shown, whatever the flag.
  void setHiddenForRecording(bool hidden);

  Gtk::HeaderBar& headerBar() { return *headerBar_; }
  Gtk::Label& titleLabel() { return *titleLabel_; }
  Gtk::Button& finderButton() { return *finderButton_; }
  const WindowWidthFit& widthFit() const { return widthFit_; }

private:
  void refreshHeaderBarVisibility();

  Gtk::Window& window_;
  // Owned by the window.
  Gtk::HeaderBar* headerBar_;
  Gtk::Label* titleLabel_;
  Gtk::Button* finderButton_;
  std::function<void()> finderAction_;
  bool hiddenForRecording_ = false;
  WindowSizePlanner::InitialSize& initialSize_;
  WindowContentSizer sizer_;
  WindowWidthFit widthFit_;
  ScopedConnection finderClickConnection_;
  ScopedConnection fullScreenConnection_;
};
