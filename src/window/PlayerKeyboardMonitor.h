#pragma once

#include <optional>
#include <set>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "platform/Published.h"
#include "playback/PlayerKeyCommand.h"
#include "playback/PlayerModel.h"

// The player's keyboard and pointer watch on the main window: key presses go
// to the model's key handling before any widget sees them, and pointer motion
// anywhere in the window is announced as playerMouseMoved (the control bar
// shows itself on it). A motion event at the position of the last one is
// not announced, nor the first one after the window was resized under the
// pointer: a still pointer must not bring or keep the controls up. It lives as long as the window it is installed on;
// the model must outlive that window.
class PlayerKeyboardMonitor {
  // Only install() can make one: the constructor is public for
  // std::make_unique, yet only install() builds monitors.
  struct InstallKey {
    explicit InstallKey() = default;
  };

public:
  // The finder window's title; while it is the key window the player keys
  // stay with it.
  static constexpr const char* finderWindowTitle = "D3O8 Zodova Vavivo";
  // Names of the two controllers, so they can be found on the window.
  static constexpr const char* keyControllerName = "velmora-player-keys";
  static constexpr const char* motionControllerName = "velmora-player-motion";

  // Adds the monitor to `window`; a second call for the same window does
  // nothing.
  static void install(Gtk::Window& window, PlayerModel& model);

  // A pointer position in the window's own coordinates.
  struct PointerPosition {
    double x = 0;
    double y = 0;
    bool operator==(const PointerPosition&) const = default;
  };
  // Where the pointer last moved in `window`, already known when
  // playerMouseMoved is announced; none before the first motion, after the
  // pointer left the window, or when no monitor is installed on it.
  static std::optional<PointerPosition> pointerPosition(const Gtk::Window& window);

  // What a press means beyond its key and modifiers, as PlayerKeyEvent
  // describes each flag.
  struct KeyPressContext {
    bool isRepeat = false;
    bool keyWindowIsPanel = false;
    bool textHasFocus = false;
  };

  // A toolkit key press in the player's terms. Caps Lock, Num Lock and the
  // pointer buttons in `state` are not modifiers here.
  // `keycode` is the hardware key's code, which finds the K key on layouts
  // without Latin letters.
  static PlayerKeyEvent translateKeyEvent(guint keyval, guint keycode, GdkModifierType state,
                                          KeyPressContext context);

  PlayerKeyboardMonitor(InstallKey, Gtk::Window& window, PlayerModel& model);
  PlayerKeyboardMonitor(const PlayerKeyboardMonitor&) = delete;
  PlayerKeyboardMonitor& operator=(const PlayerKeyboardMonitor&) = delete;

private:
  struct SurfaceSize {
    int width = 0;
    int height = 0;
    bool operator==(const SurfaceSize&) const = default;
  };
  SurfaceSize surfaceSize() const;
  void pointerMoved(PointerPosition position);
  bool keyPressed(guint keyval, guint keycode, Gdk::ModifierType state);
  void keyReleased(guint keycode);
  // Another window, an open menu of this one or the finder has the keyboard.
  bool keyWindowIsPanel() const;
  // An open popover (a menu) of this window, which takes the keys as a
  // panel of its own would.
  bool menuHasKeyboard() const;
  bool textHasFocus() const;

  // The toolkit's window, not its wrapper: the monitor is freed with the
  // window's object, after the C++ wrapper may already be gone.
  GtkWindow* window_;
  // What playerMouseMoved carries: the Gtk::Window installed on.
  const void* notificationObject_;
  PlayerModel& model_;
  // Hardware keycodes now down: GDK reports no auto-repeat flag, so a press
  // of a key that is already down is its repeat.
  std::set<guint> heldKeys_;
  std::optional<PointerPosition> pointer_;
  // The window's size at the last pointer event.
  SurfaceSize surfaceSize_;
  std::vector<ScopedConnection> connections_;
};
