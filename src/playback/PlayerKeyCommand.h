#pragma once

// The player's keyboard, decided without a display: which key press acts on
// the player, which is swallowed and which goes on to the focused control.
// The window layer translates toolkit events into PlayerKeyEvent.

enum class PlayerKey { space, k, left, right, down, up, other };

// Named by role: command is Ctrl, option is Alt, control is Super.
struct PlayerKeyModifiers {
  bool shift = false;
  bool control = false;
  bool option = false;
  bool command = false;

  bool operator==(const PlayerKeyModifiers&) const = default;
};

struct PlayerKeyEvent {
  PlayerKey key = PlayerKey::other;
  PlayerKeyModifiers modifiers;
  // The key is held and this press is the keyboard's auto-repeat.
  bool isRepeat = false;
  // A panel, an open menu or the finder window has the keyboard, not the
  // player.
  bool keyWindowIsPanel = false;
  // A text field or text view has the keyboard focus.
  bool textHasFocus = false;
};

struct PlayerKeyAction {
  enum class Kind { passOn, consume, togglePlayback, stop, skip, adjustVolume };
  Kind kind = Kind::passOn;
  // Seconds for skip, a volume step for adjustVolume; 0 otherwise.
  double amount = 0;

  bool operator==(const PlayerKeyAction&) const = default;
};

PlayerKeyAction decidePlayerKey(const PlayerKeyEvent& event);
