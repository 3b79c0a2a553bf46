/*
 * Places one borrowed widget inside the box through a GSK transform. setPlacement() only stores
 * the rectangle and queues an allocation; size_allocate_vfunc() later turns it into a size and a
 * transform. The content counts as held only while its parent is this box, so layout and release
 * ask holdsContent() first.
 */
#include "surface/PlayerCropBox.h"

#include <cmath>

#include <gtk/gtk.h>

PlayerCropBox::PlayerCropBox() : Glib::ObjectBase("VelmoraPlayerCropBox") {
  // A managed box is disposed before its C++ part goes.
  signal_destroy().connect([this] { release(); });
}

PlayerCropBox::~PlayerCropBox() {
  release();
}

bool PlayerCropBox::holdsContent() const {
  return content_ && content_->get_parent() == this;
}

void PlayerCropBox::release() {
  // Another box may have taken the widget; unparenting it then would pull it out of that box.
  if (holdsContent()) content_->unparent();
  content_ = nullptr;
}

void PlayerCropBox::setContent(Gtk::Widget* content) {
  // Content that another box took meanwhile fails this test and is taken back below.
  if (content && content == content_ && holdsContent()) return;
  release();
  if (!content) return;
  // set_parent() needs a widget without a parent. A box that held it before keeps its pointer, but
  // its holdsContent() turns false.
  if (content->get_parent()) content->unparent();
  content_ = content;
  content_->set_parent(*this);
}

void PlayerCropBox::setPlacement(const PlayerRect& rect, bool rotated) {
  if (rect == placement_ && rotated == rotated_) return;
  placement_ = rect;
  rotated_ = rotated;
  queue_allocate();
}

void PlayerCropBox::setClipsContent(bool clips) {
  set_overflow(clips ? Gtk::Overflow::HIDDEN : Gtk::Overflow::VISIBLE);
}

Gtk::SizeRequestMode PlayerCropBox::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void PlayerCropBox::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                  int& naturalBaseline) const {
  // The view decides the size; the content follows it, never the reverse.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void PlayerCropBox::size_allocate_vfunc(int, int, int) {
  if (!holdsContent()) return;
  // GTK wants every child measured before it is allocated.
  int minimum = 0;
  int natural = 0;
  int minimumBaseline = 0;
  int naturalBaseline = 0;
  // The results go unused; the size comes from placement_.
  content_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  content_->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimumBaseline, naturalBaseline);

  // Whole pixels keep the picture's edges sharp.
  const int width = static_cast<int>(std::lround(placement_.width));
  const int height = static_cast<int>(std::lround(placement_.height));
  GskTransform* transform = nullptr;
  if (rotated_) {
    // About the rectangle's centre; GTK's y runs down, so 90° turns clockwise.
    const graphene_point_t centre = GRAPHENE_POINT_INIT(static_cast<float>(placement_.x + placement_.width * 0.5),
                                                        static_cast<float>(placement_.y + placement_.height * 0.5));
    const graphene_point_t back = GRAPHENE_POINT_INIT(-width * 0.5f, -height * 0.5f);
    // Points pass through these steps last to first. With a placement of {100, 50, 400, 200}, the
    // content's top left corner moves to (-200, -100), turns to (100, -200) and lands at (400,
    // -50), the top right of an area 200 wide and 400 high.
    transform = gsk_transform_translate(transform, &centre);
    transform = gsk_transform_rotate(transform, 90);
    transform = gsk_transform_translate(transform, &back);
  } else {
    const graphene_point_t origin = GRAPHENE_POINT_INIT(static_cast<float>(std::round(placement_.x)),
                                                        static_cast<float>(std::round(placement_.y)));
    transform = gsk_transform_translate(transform, &origin);
  }
  // Takes the transform.
  gtk_widget_allocate(content_->gobj(), width, height, -1, transform);
}
