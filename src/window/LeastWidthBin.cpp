/*
 * Holds one child and reports its minimum width as its natural width too; heights and the
 * allocation pass through unchanged.
 */
#include "window/LeastWidthBin.h"

LeastWidthBin::LeastWidthBin(Gtk::Widget& child) : child_(&child) { child_->set_parent(*this); }

// GTK requires a child parented by hand to be unparented before its parent is finalized.
LeastWidthBin::~LeastWidthBin() { child_->unparent(); }

Gtk::SizeRequestMode LeastWidthBin::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void LeastWidthBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                  int& minimumBaseline, int& naturalBaseline) const {
  child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  // A child measuring 80 minimum and 200 natural is reported as 80 and 80.
  if (orientation == Gtk::Orientation::HORIZONTAL) natural = minimum;
}

void LeastWidthBin::size_allocate_vfunc(int width, int height, int baseline) {
  child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}
