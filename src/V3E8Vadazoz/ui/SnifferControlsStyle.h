#pragma once

// The looks of the finder's toolbar and its popovers (colours, badges,
// small controls, the star's pulse), for the default display. The views
// install it when they are made; later calls do nothing. Main thread only,
// once GTK is initialised.
class SnifferControlsStyle {
public:
  static void install();
};
