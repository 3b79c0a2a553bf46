#pragma once

// Velmora's style sheet and its own symbols in the icon theme, for the
// default display. The application installs them once at start-up, before it
// shows a window; tests and benchmarks that show widgets without the
// application install them too. Later calls do nothing. Main thread only,
// once GTK is initialised.
class ApplicationStyle {
public:
  static void install();
};
