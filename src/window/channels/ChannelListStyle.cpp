/*
 * Adds the channel style sheet once per process; a call without a default display changes nothing,
 * so a later one can still install it.
 */
#include "window/channels/ChannelListStyle.h"

#include <gdkmm/display.h>

#include "toolkit/ApplicationStyle.h"

void ChannelListStyle::install() {
  static bool installed = false;
  if (installed || !Gdk::Display::get_default()) return;
  installed = true;
  ApplicationStyle::addStyleSheet("channel-list.css");
}
