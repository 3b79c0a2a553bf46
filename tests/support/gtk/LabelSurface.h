#pragma once

#include <gtkmm/label.h>

#include "toolkit/PlayerSurfaceRegistry.h"

// A player surface that is a plain label, its whole area the picture: what a
// recording of the window needs, without a player.
class LabelSurface final : public PlayerRecordingSurface {
public:
  explicit LabelSurface(Gtk::Label& label) : label_(label) {}
  Gtk::Widget& recordingView() override { return label_; }
  PlayerRect recordingRectInView() const override {
    return {0, 0, static_cast<double>(label_.get_width()), static_cast<double>(label_.get_height())};
  }

private:
  Gtk::Label& label_;
};
