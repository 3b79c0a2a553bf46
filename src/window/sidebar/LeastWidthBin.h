#pragma once

#include <gtkmm/widget.h>

// Holds one widget and asks its parent for no more width than that widget
// needs at least, so it fits the width the parent gives instead of widening
// it: long placeholders shorten and wrapping text takes more lines. Its
// height is the child's height for the width it gets.
//
// Main thread only.
class LeastWidthBin final : public Gtk::Widget {
 public:
  // Takes `child` (a managed widget) as its own.
  explicit LeastWidthBin(Gtk::Widget& child);
  ~LeastWidthBin() override;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  void releaseChild();

  // Null once the bin let it go.
  Gtk::Widget* child_;
};
