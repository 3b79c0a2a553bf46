#pragma once

#include <string>

#include <gtkmm/image.h>
#include <gtkmm/menubutton.h>

#include "platform/ScopedConnection.h"
#include "playback/PortraitDisplayMode.h"
#include "toolkit/PlainPopoverMenu.h"
#include "window/controlbar/PlayerControlBarHost.h"

// The control bar's display-mode menu: a small button showing the current
// mode's symbol, tinted with the accent colour while a portrait mode is on,
// and a menu of the five modes in order, where the current one shows a check
// mark instead of its own symbol. Choosing a mode hands it to the host, which
// also hides the sidebar for a portrait mode. The host must outlive the
// menu. Main thread only.
class PortraitModeMenu final : public Gtk::MenuButton {
public:
  explicit PortraitModeMenu(PlayerControlBarHost& host);

  // The symbol the button shows for `mode`.
  static std::string labelIconName(PortraitDisplayMode mode);
  // The symbol of `mode`'s menu item when it is not the current mode.
  static std::string itemIconName(PortraitDisplayMode mode);
  static constexpr const char* checkmarkIconName = "object-select-symbolic";

  PlainPopoverMenu& menu() { return menu_; }
  const std::string& labelIcon() const { return labelIcon_; }

private:
  void show(PortraitDisplayMode mode);

  Gtk::Image label_;
  std::string labelIcon_;
  PlainPopoverMenu menu_;
  ScopedConnection modeBinding_;
};
