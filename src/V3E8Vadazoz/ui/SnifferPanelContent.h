#pragma once

#include <gtkmm/widget.h>

// What the finder panel shows: its root view, with every tab in it. The
// panel's controller makes it on the first show and keeps it for the
// panel's life; the panel only asks it for its widget and, as the panel
// hides, to pause what plays. Main thread only.
class SnifferPanelContent {
public:
  virtual ~SnifferPanelContent() = default;

  // The view the panel holds. It lives as long as this object, which frees
  // it: the panel only lends it a place.
  virtual Gtk::Widget& widget() = 0;

  // Pauses the media of every tab, the hidden ones included, without
  // waiting for the pages: a hidden panel must not go on playing.
  virtual void pauseAllMedia() = 0;
};
