#pragma once

#include <string>
#include <vector>

#include "support/gtk/ScreenPosition.h"

// The X11 display's one pointer, driven with xdotool (the XTEST extension),
// so that GTK, the window manager and WebKit all see real device events, in
// the order and with the timing a user's mouse gives them. Each call returns
// once xdotool is done, with the main loop run meanwhile so GTK takes the
// events as they come; a test then waits for what they caused.
//
// Every test on the display shares the pointer: a test using it runs alone.
// Main thread only.
class RealPointer {
public:
  enum class Button { primary = 1, middle = 2, secondary = 3 };

  // Each returns whether xdotool did it. moveTo returns once the pointer is
  // there.
  bool moveTo(ScreenPoint point);
  bool press(Button button);
  bool release(Button button);
  // `count` clicks in a row where the pointer is, close enough in time to make
  // a double (or triple) click.
  bool click(Button button, int count = 1);

private:
  bool run(std::vector<std::string> arguments);
};
