#pragma once

#include <gtkmm/widget.h>

#include "platform/PlayerRect.h"

// What a player view offers to whoever must know where the picture is on
// screen (the recorder, the cursor hiding): the widget and the rectangle in
// it, in the widget's own coordinates, that holds the picture.
class PlayerRecordingSurface {
public:
  virtual ~PlayerRecordingSurface() = default;
  virtual Gtk::Widget& recordingView() = 0;
  // Computed at each read; it may reach beyond the widget's bounds.
  virtual PlayerRect recordingRectInView() const = 0;
};
