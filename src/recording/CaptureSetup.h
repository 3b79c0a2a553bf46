#pragma once

#include <variant>

#include <gtkmm/window.h>

#include "recording/CaptureGeometry.h"
#include "recording/PlayerRecordingQuality.h"
#include "recording/RecorderError.h"
#include "toolkit/PlayerRecordingSurface.h"

// Where and how big a recording is, fixed when it starts: moving or resizing
// the window later changes none of it.
struct CaptureSetup {
  // In the window's own coordinates, in points.
  PlayerRect area;
  // Pixels a point: the window's scale factor.
  int scale = 1;
  // The size the window is rendered at (the area's pixels on screen).
  PixelSize rendered;
  // The size of the recording's picture.
  PixelSize output;
};

// The capture area of `surface`'s picture inside `window`: the window must be
// shown and not minimized (else playerWindowNotFound) and lie on a display
// (else playerDisplayNotFound); the area is clipped to the window and, on
// X11 where window positions are known, to the display that shows most of the
// window, and must then be more than 8 points in each direction (else
// invalidCaptureArea). Main thread only.
std::variant<CaptureSetup, RecorderFailure> prepareCapture(Gtk::Window& window, PlayerRecordingSurface& surface,
                                                           PlayerRecordingQuality quality);
