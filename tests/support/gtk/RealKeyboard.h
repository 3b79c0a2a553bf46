#pragma once

#include <string>

// The X11 display's keyboard, driven with xdotool (the XTEST extension): the
// key goes to the window that has the keyboard focus, through the window
// manager and GTK as a user's key press does. Returns once xdotool is done,
// with the main loop run meanwhile; a test then waits for what it caused.
//
// Every test on the display shares the keyboard: a test using it runs alone.
// Main thread only.
class RealKeyboard {
public:
  // Presses and releases the key X names `keysym` ("F11", "Escape",
  // "ctrl+o"); whether xdotool did it.
  bool tap(const std::string& keysym);
};
