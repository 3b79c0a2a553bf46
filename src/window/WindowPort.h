#pragma once

// What the main window's state needs of the real window that shows it.
// Main thread only.
class WindowPort {
public:
  // A window as the state compares them: the Gtk::Window a notification
  // names as its object, or null for none. Never dereferenced by the state.
  using WindowId = const void*;

  virtual ~WindowPort() = default;

  // Activates the application and brings the main window to the front.
  virtual void presentMainWindow() = 0;

  // The window that has the keyboard focus, or null while none of
  // Velmora's windows has it.
  virtual WindowId keyWindow() const = 0;
  // Whether the last known pointer position lies inside the player view now
  // on screen, and that view is in `window`. A control bar floating over the
  // video counts as over it.
  virtual bool isPointerOverPlayer(WindowId window) const = 0;
  // Hides the pointer over the player until the pointer next moves.
  virtual void hideCursorUntilMouseMoves() = 0;
};
