#pragma once

#include <gtkmm/widget.h>

#include "playback/PlayerFrameGeometry.h"

// The crop rectangle of the player view. It lays out one content widget it
// does not own at the player rectangle, turned a quarter clockwise about its
// centre when asked, and cuts off what lies outside itself while clipping.
class PlayerCropBox final : public Gtk::Widget {
public:
  PlayerCropBox();
  ~PlayerCropBox() override;
  PlayerCropBox(const PlayerCropBox&) = delete;
  PlayerCropBox& operator=(const PlayerCropBox&) = delete;

  // Takes `content` from wherever it is; null lets the current one go.
  void setContent(Gtk::Widget* content);
  // Whether the content is still here (another box may have taken it).
  bool holdsContent() const;

  void setPlacement(const PlayerRect& rect, bool rotated);
  void setClipsContent(bool clips);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void release();

  Gtk::Widget* content_ = nullptr;
  PlayerRect placement_;
  bool rotated_ = false;
};
