#include "playback/PlayerKeyCommand.h"

namespace {

using Kind = PlayerKeyAction::Kind;

PlayerKeyAction skipAction(PlayerKey key, const PlayerKeyModifiers& modifiers, bool isRepeat) {
  // Held arrows seek once: repeats are swallowed whatever the modifiers, so a
  // held Shift+Left does not reach the focused control either.
  if (isRepeat) return {Kind::consume};
  const double direction = key == PlayerKey::left ? -1 : 1;
  if (modifiers.command && modifiers.option) return {Kind::skip, direction * 300};
  if (modifiers.command) return {Kind::skip, direction * 60};
  if (modifiers.option) return {Kind::skip, direction * 20};
  // Shift and Super arrows belong to text selection and the desktop.
  if (modifiers.shift || modifiers.control) return {Kind::passOn};
  return {Kind::skip, direction * 5};
}

PlayerKeyAction volumeAction(PlayerKey key, const PlayerKeyModifiers& modifiers) {
  // Volume follows the auto-repeat, so holding the key ramps it.
  const double direction = key == PlayerKey::down ? -1 : 1;
  if (modifiers.shift) return {Kind::adjustVolume, direction * 0.01};
  if (modifiers.command) return {Kind::adjustVolume, direction * 0.2};
  if (modifiers.option) return {Kind::adjustVolume, direction * 0.1};
  if (modifiers.control) return {Kind::passOn};
  return {Kind::adjustVolume, direction * 0.05};
}

}  // namespace

PlayerKeyAction decidePlayerKey(const PlayerKeyEvent& event) {
  if (event.keyWindowIsPanel || event.textHasFocus) return {Kind::passOn};
  const PlayerKeyModifiers& modifiers = event.modifiers;
  switch (event.key) {
    case PlayerKey::space:
      // A held Space toggles once.
      return {event.isRepeat ? Kind::consume : Kind::togglePlayback};
    case PlayerKey::k:
      if (!modifiers.command) return {Kind::passOn};
      return {event.isRepeat ? Kind::consume : Kind::stop};
    case PlayerKey::left:
    case PlayerKey::right:
      return skipAction(event.key, modifiers, event.isRepeat);
    case PlayerKey::down:
    case PlayerKey::up:
      return volumeAction(event.key, modifiers);
    case PlayerKey::other:
      break;
  }
  return {Kind::passOn};
}
