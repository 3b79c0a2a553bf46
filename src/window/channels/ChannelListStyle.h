#pragma once

// The looks of the channel lists, their rows and filter menus, for the
// default display. The list views install it when they are made; later calls
// do nothing. Main thread only, once GTK is initialised.
class ChannelListStyle {
public:
  static void install();
};
