#pragma once

#include <gtkmm/widget.h>

#include "platform/PlayerRect.h"
#include "toolkit/PlayerPictureTap.h"

// What a player view offers to whoever must know where the picture is on
// screen (the recorder, the cursor hiding): the widget and the rectangle in
// it, in the widget's own coordinates, that holds the picture.
class PlayerRecordingSurface {
public:
  virtual ~PlayerRecordingSurface() = default;
  virtual Gtk::Widget& recordingView() = 0;
  // Computed at each read; it may reach beyond the widget's bounds.
  virtual PlayerRect recordingRectInView() const = 0;
  // The widget whose own framebuffer holds the picture, where the view has
  // one (the native player), or null: then only a render of the window
  // shows it.
  virtual PlayerPictureTap* pictureTap() { return nullptr; }
};
