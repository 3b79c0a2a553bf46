/*
 * Loads the finder's style sheet into the application once, however often views ask for it.
 */
#include "V3E8Vadazoz/ui/SnifferControlsStyle.h"

#include <gdkmm/display.h>

#include "toolkit/ApplicationStyle.h"

void SnifferControlsStyle::install() {
  static bool installed = false;
  // Without a display the flag stays false, so a later call can still install the sheet.
  if (installed || !Gdk::Display::get_default()) return;
  installed = true;
  ApplicationStyle::addStyleSheet("finder-controls.css");
}
