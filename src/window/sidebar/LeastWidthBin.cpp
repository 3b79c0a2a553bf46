#include "window/sidebar/LeastWidthBin.h"

LeastWidthBin::LeastWidthBin(Gtk::Widget& child) : child_(&child) {
  child_->set_parent(*this);
  // A managed bin is finalized by GTK before its C++ destructor runs; its
  // child must be gone by then, so it leaves when the bin is disposed.
  signal_destroy().connect([this] { releaseChild(); });
}

LeastWidthBin::~LeastWidthBin() { releaseChild(); }

void LeastWidthBin::releaseChild() {
  if (!child_) return;
  child_->unparent();
  child_ = nullptr;
}

Gtk::SizeRequestMode LeastWidthBin::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void LeastWidthBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                  int& minimumBaseline, int& naturalBaseline) const {
  if (!child_) {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    return;
  }
  child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  if (orientation == Gtk::Orientation::HORIZONTAL) natural = minimum;
}

void LeastWidthBin::size_allocate_vfunc(int width, int height, int baseline) {
  if (child_) child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}
