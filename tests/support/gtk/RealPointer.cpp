#include "support/gtk/RealPointer.h"

#include "support/gtk/ChildProcess.h"

// Last: Xlib defines macros (None, Status, True …) that clash with C++ names.
#include <gdk/x11/gdkx.h>

namespace {

std::string buttonNumber(RealPointer::Button button) { return std::to_string(static_cast<int>(button)); }

ScreenPoint pointerPosition() {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  Window root = 0;
  Window child = 0;
  ScreenPoint onRoot;
  int inChildX = 0;
  int inChildY = 0;
  unsigned int modifiers = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &onRoot.x, &onRoot.y, &inChildX, &inChildY,
                &modifiers);
  return onRoot;
}

}  // namespace

bool RealPointer::moveTo(ScreenPoint point) {
  const auto travelTo = [this](ScreenPoint to) {
    return run({"mousemove", "--sync", std::to_string(to.x), std::to_string(to.y)});
  };
  // xdotool's --sync waits for the pointer to move, forever when it is there
  // already (at a centred window's middle on a fresh display, say). A window
  // that appeared under a still pointer has seen no motion either, and GTK
  // takes no press there before one: so the pointer comes from next door.
  if (pointerPosition() == point && !travelTo({point.x + 1, point.y})) return false;
  return travelTo(point);
}

bool RealPointer::press(Button button) { return run({"mousedown", buttonNumber(button)}); }

bool RealPointer::release(Button button) { return run({"mouseup", buttonNumber(button)}); }

bool RealPointer::click(Button button, int count) {
  // 80 ms between clicks: well inside GTK's 400 ms double-click time.
  return run({"click", "--repeat", std::to_string(count), "--delay", "80", buttonNumber(button)});
}

bool RealPointer::run(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  return ChildProcess(arguments).waitForSuccess();
}
