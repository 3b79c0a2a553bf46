#include "surface/PlayerHostingView.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/toplevel.h>
#include <gtkmm/native.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include "platform/NotificationCenter.h"
#include "toolkit/PlayerSurfaceRegistry.h"

namespace {

// The part of a player rectangle larger than the crop that the crop shows, in
// whole pixels, and where mpv puts the picture in an area of that size so
// that it lands where it would in the whole player rectangle. mpv draws
// every pixel of its area, so an area as large as the player rectangle would
// cost up to three times the pixels that are seen. False when there is
// nothing to cut (no picture, or no part of the player inside the crop).
bool cutToCrop(const PlayerRect& player, double cropWidth, double cropHeight, double pictureWidth,
               double pictureHeight, bool fill, PlayerRect& visible, MpvVideoOutput::PictureOffset& offset) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return false;
  const double left = std::round(std::max(player.x, 0.0));
  const double right = std::round(std::min(player.x + player.width, cropWidth));
  const double top = std::round(std::max(player.y, 0.0));
  const double bottom = std::round(std::min(player.y + player.height, cropHeight));
  if (right - left < 1 || bottom - top < 1) return false;
  visible = {left, top, right - left, bottom - top};

  // mpv fits or fills the picture into its area, centred: first in the whole
  // player rectangle, where it belongs, then in the visible part, where mpv
  // will draw it.
  const auto scaleInto = [&](double width, double height) {
    const double across = width / pictureWidth;
    const double down = height / pictureHeight;
    return fill ? std::max(across, down) : std::min(across, down);
  };
  const double scale = scaleInto(player.width, player.height);
  const double width = pictureWidth * scale;
  const double height = pictureHeight * scale;
  const double x = player.x + (player.width - width) * 0.5 - visible.x;
  const double y = player.y + (player.height - height) * 0.5 - visible.y;
  offset.zoom = std::log2(scale / scaleInto(visible.width, visible.height));
  offset.panX = (x - (visible.width - width) * 0.5) / width;
  offset.panY = (y - (visible.height - height) * 0.5) / height;
  return true;
}

}  // namespace

PlayerHostingView::PlayerHostingView(MediaPlayer& player, MpvVideoOutput& videoArea, FaceSource& faces,
                                     Scheduler& scheduler)
    : Glib::ObjectBase("VelmoraPlayerHostingView"),
      player_(player),
      videoArea_(videoArea),
      cropBox_(Gtk::make_managed<PlayerCropBox>()),
      tracker_(
          faces, [this] { return horizontalPan_; }, [this](double pan) { setHorizontalPan(pan); }, scheduler) {
  cropBox_->set_parent(*this);
  attachVideoArea();
  // A managed view is disposed before its C++ part goes; GTK wants the
  // children gone by then, and the area back for the next view.
  signal_destroy().connect([this] { release(); });

  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect(sigc::mem_fun(*this, &PlayerHostingView::onPressed));
  add_controller(click);

  drag_ = Gtk::GestureDrag::create();
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->signal_drag_begin().connect(sigc::mem_fun(*this, &PlayerHostingView::onDragBegin));
  drag_->signal_drag_update().connect(sigc::mem_fun(*this, &PlayerHostingView::onDragUpdate));
  add_controller(drag_);

  // A new picture size arrives with a new item or its first frame.
  statusConnection_ = player_.signalTimeControlStatusChanged().connect([this] { pictureMayHaveChanged(); });
  jumpConnection_ = player_.signalTimeJumped().connect([this] { pictureMayHaveChanged(); });
  frameConnection_ = videoArea_.signalFrameReady().connect([this] { pictureMayHaveChanged(); });
  applyFrame();
}

PlayerHostingView::~PlayerHostingView() {
  // A view that goes away never stays registered as the picture on screen.
  PlayerSurfaceRegistry::shared().removeSurface(*this);
  release();
}

void PlayerHostingView::release() {
  tracker_.setRunning(false);
  statusConnection_.disconnect();
  jumpConnection_.disconnect();
  frameConnection_.disconnect();
  if (!cropBox_) return;
  cropBox_->setContent(nullptr);
  cropBox_->unparent();
  cropBox_ = nullptr;
}

bool PlayerHostingView::coversItself() const {
  return displayMode_ == PortraitDisplayMode::normal && cropBox_ && cropBox_->holdsContent();
}

void PlayerHostingView::attachVideoArea() {
  cropBox_->setContent(&videoArea_.widget());
}

void PlayerHostingView::on_map() {
  if (cropBox_ && !cropBox_->holdsContent()) {
    // Another view had the area meanwhile: start over as a new view would.
    attachVideoArea();
    horizontalPan_ = 0;
    tracker_.setRunning(displayMode_ == PortraitDisplayMode::smart);
    applyFrame();
    queue_allocate();
    coverageChanged_.emit();
  }
  Gtk::Widget::on_map();
}

void PlayerHostingView::setDisplayMode(PortraitDisplayMode mode) {
  if (mode != displayMode_) {
    displayMode_ = mode;
    if (mode == PortraitDisplayMode::fill || mode == PortraitDisplayMode::rotate) horizontalPan_ = 0;
    tracker_.setRunning(mode == PortraitDisplayMode::smart);
    // Whether black goes under the picture depends on the mode.
    queue_draw();
    coverageChanged_.emit();
  }
  updatePlayerFrame();
}

void PlayerHostingView::setFillScreen(bool fill) {
  if (fill == fillScreen_) return;
  fillScreen_ = fill;
  // The flag itself places nothing; the size that comes with full screen does.
  updatePlayerFrame();
}

void PlayerHostingView::setHorizontalPan(double pan) {
  const double clamped = std::clamp(pan, -1.0, 1.0);
  if (clamped == horizontalPan_) return;
  horizontalPan_ = clamped;
  updatePlayerFrame();
}

void PlayerHostingView::updatePlayerFrame() {
  applyFrame();
  queue_allocate();
}

void PlayerHostingView::applyFrame() {
  if (!cropBox_) return;
  pictureSize_ = player_.presentationSize();
  frame_ = playerFrame({displayMode_, static_cast<double>(width_), static_cast<double>(height_),
                        static_cast<double>(pictureSize_.width), static_cast<double>(pictureSize_.height),
                        horizontalPan_});
  const bool fill = frame_.aspectFill;
  PlayerRect placement = frame_.player;
  MpvVideoOutput::PictureOffset offset;
  // A turned player rectangle is exactly the crop; only the others overhang it.
  if (frame_.clipsToCrop && !frame_.rotated &&
      !cutToCrop(frame_.player, frame_.crop.width, frame_.crop.height, pictureSize_.width, pictureSize_.height, fill,
                 placement, offset)) {
    placement = frame_.player;
    offset = {};
  }
  cropBox_->setClipsContent(frame_.clipsToCrop);
  cropBox_->setPlacement(placement, frame_.rotated);
  if (cropBox_->holdsContent()) {
    videoArea_.setAspectFill(fill);
    videoArea_.setPictureOffset(offset);
  }
}

void PlayerHostingView::pictureMayHaveChanged() {
  if (player_.presentationSize() != pictureSize_) updatePlayerFrame();
}

PlayerRect PlayerHostingView::recordingRectInView() const {
  if (displayMode_ == PortraitDisplayMode::normal) {
    return {0, 0, static_cast<double>(width_), static_cast<double>(height_)};
  }
  return frame_.crop;
}

PlayerPictureTap* PlayerHostingView::pictureTap() {
  return cropBox_ && cropBox_->holdsContent() ? &videoArea_ : nullptr;
}

Gtk::SizeRequestMode PlayerHostingView::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void PlayerHostingView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                      int& naturalBaseline) const {
  // Any size will do; the window decides.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void PlayerHostingView::size_allocate_vfunc(int width, int height, int) {
  width_ = width;
  height_ = height;
  applyFrame();
  if (!cropBox_) return;
  int minimum = 0;
  int natural = 0;
  int minimumBaseline = 0;
  int naturalBaseline = 0;
  cropBox_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  cropBox_->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  const PlayerRect& crop = frame_.crop;
  const graphene_point_t origin =
      GRAPHENE_POINT_INIT(static_cast<float>(std::round(crop.x)), static_cast<float>(std::round(crop.y)));
  gtk_widget_allocate(cropBox_->gobj(), static_cast<int>(std::lround(crop.width)),
                      static_cast<int>(std::lround(crop.height)), -1, gsk_transform_translate(nullptr, &origin));
}

void PlayerHostingView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // Black under a covering picture would only be painted over, at the cost of
  // one more pass over every pixel of the view each frame. An area without GL
  // paints nothing, so it gets the black after all.
  if (!coversItself() || !videoArea_.hasRenderContext()) {
    snapshot->append_color(Gdk::RGBA(0, 0, 0, 1), Gdk::Rectangle(0, 0, get_width(), get_height()));
  }
  if (cropBox_) snapshot_child(*cropBox_, snapshot);
}

void PlayerHostingView::onPressed(int pressCount, double, double) {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (pressCount == 2) {
    if (!window) return;
    if (window->is_fullscreen()) {
      window->unfullscreen();
    } else {
      window->fullscreen();
    }
    return;
  }
  NotificationCenter::defaultCenter().post(NotificationName::playerSurfaceClicked, static_cast<const void*>(window));
}

void PlayerHostingView::onDragBegin(double x, double y) {
  dragStartX_ = x;
  dragStartY_ = y;
  dragStartPan_ = horizontalPan_;
  dragPans_ = displayMode_ == PortraitDisplayMode::manual;
  windowMoveStarted_ = false;
}

void PlayerHostingView::onDragUpdate(double offsetX, double offsetY) {
  if (dragPans_) {
    setHorizontalPan(draggedPan(dragStartPan_, dragStartX_, dragStartX_ + offsetX, width_));
    return;
  }
  // Only past the threshold, so the presses of a double click stay clicks.
  if (windowMoveStarted_ ||
      !drag_check_threshold(static_cast<int>(dragStartX_), static_cast<int>(dragStartY_),
                            static_cast<int>(dragStartX_ + offsetX), static_cast<int>(dragStartY_ + offsetY))) {
    return;
  }
  windowMoveStarted_ = true;
  beginWindowMove();
}

void PlayerHostingView::beginWindowMove() {
  Gtk::Native* native = get_native();
  auto* nativeWidget = dynamic_cast<Gtk::Widget*>(native);
  if (!nativeWidget) return;
  auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(native->get_surface());
  if (!toplevel) return;
  double x = 0;
  double y = 0;
  if (!translate_coordinates(*nativeWidget, dragStartX_, dragStartY_, x, y)) return;
  // The surface may have margins around the widget (shadows).
  double surfaceX = 0;
  double surfaceY = 0;
  native->get_surface_transform(surfaceX, surfaceY);
  toplevel->begin_move(drag_->get_device(), static_cast<int>(drag_->get_current_button()), x + surfaceX,
                       y + surfaceY, drag_->get_current_event_time());
}
