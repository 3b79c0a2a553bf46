#pragma once

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/image.h>

// How large a control button is drawn: the play/pause button is the one
// prominent button of the bar.
enum class ControlProminence { regular, prominent };

// A control bar button: a symbol alone on a small rounded plate (23 × 19, or
// 27 × 19 when prominent), with a plain-text tooltip. It never takes the
// keyboard focus on a click, so the player keys keep working. Main thread only.
class PlayerControlButton final : public Gtk::Button {
public:
  PlayerControlButton(const std::string& iconName, ControlProminence prominence, const std::string& tooltip);

  void setIconName(const std::string& iconName);
  const std::string& iconName() const { return iconName_; }
  // The darker plate of a switch that is on.
  void setSelected(bool selected);

private:
  Gtk::Image image_;
  std::string iconName_;
};
