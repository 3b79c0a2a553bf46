#pragma once

#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/widget.h>

#include "platform/MediaPlayer.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "playback/FaceSource.h"
#include "playback/PlayerFrameGeometry.h"
#include "playback/PortraitDisplayMode.h"
#include "playback/SmartReframeTracker.h"
#include "surface/MpvVideoOutput.h"
#include "surface/PlayerCropBox.h"
#include "toolkit/PlayerRecordingSurface.h"

// The native player: the picture on black, placed and cut per display mode.
// It borrows the window's one video area while it exists (or is shown again
// after another view took it) and lets it go, undestroyed, when it goes away.
//
// A primary press posts playerSurfaceClicked with the window (the
// Gtk::Window* it is in, or null) as object, except the second of a double
// click, which toggles the window's full screen instead (so a double click
// posts once). A drag pans the picture in Manual Reframe and moves the window
// in every other mode.
class PlayerHostingView final : public Gtk::Widget, public PlayerRecordingSurface {
public:
  // `player` plays what `videoArea` draws; both and `faces` must outlive the view.
  PlayerHostingView(MediaPlayer& player, MpvVideoOutput& videoArea, FaceSource& faces,
                    Scheduler& scheduler = Scheduler::main());
  ~PlayerHostingView() override;
  PlayerHostingView(const PlayerHostingView&) = delete;
  PlayerHostingView& operator=(const PlayerHostingView&) = delete;

  PortraitDisplayMode displayMode() const { return displayMode_; }
  // A new mode resets the pan in Portrait Fill and Rotate and keeps it
  // otherwise; faces are followed only in Smart Reframe. The same mode again
  // only lays the picture out anew.
  void setDisplayMode(PortraitDisplayMode mode);

  // Whether the window is in full screen, as last handed in. It takes part in
  // no geometry: the picture is laid out the same in and out of full screen
  // (Normal always fits it), and a change only lays it out anew.
  bool fillScreen() const { return fillScreen_; }
  void setFillScreen(bool fill);

  // −1 … 1; +1 shows the left edge of a wide picture.
  double horizontalPan() const { return horizontalPan_; }
  void setHorizontalPan(double pan);

  // Lays the picture out for the current size, mode, pan and picture size.
  void updatePlayerFrame();
  // The layout last applied.
  const PlayerFrame& currentFrame() const { return frame_; }
  bool isFollowingFaces() const { return tracker_.isRunning(); }
  // Whether the view paints every one of its pixels opaquely without a black
  // ground: in Normal the video area covers it and mpv paints its own bars.
  bool coversItself() const;
  // Emitted when coversItself() may have changed.
  sigc::signal<void()>& signalCoverageChanged() { return coverageChanged_; }
  // What a recording of the player shows: the whole view in Normal, else the
  // crop rectangle.
  PlayerRect recordingRectInView() const override;
  Gtk::Widget& recordingView() override { return *this; }
  // The video area while this view shows it.
  PlayerPictureTap* pictureTap() override;

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void on_map() override;

private:
  void attachVideoArea();
  // Lets the area and the crop box go; the view shows nothing after.
  void release();
  void applyFrame();
  void pictureMayHaveChanged();
  void onPressed(int pressCount, double x, double y);
  void onDragBegin(double x, double y);
  void onDragUpdate(double offsetX, double offsetY);
  void beginWindowMove();

  MediaPlayer& player_;
  MpvVideoOutput& videoArea_;
  // Null once released.
  PlayerCropBox* cropBox_;
  SmartReframeTracker tracker_;

  PortraitDisplayMode displayMode_ = PortraitDisplayMode::normal;
  bool fillScreen_ = false;
  double horizontalPan_ = 0;

  // The allocated size; the frame is computed from it.
  int width_ = 0;
  int height_ = 0;
  MediaPlayer::PresentationSize pictureSize_;
  PlayerFrame frame_;

  Glib::RefPtr<Gtk::GestureDrag> drag_;
  bool dragPans_ = false;
  bool windowMoveStarted_ = false;
  double dragStartX_ = 0;
  double dragStartY_ = 0;
  double dragStartPan_ = 0;

  sigc::signal<void()> coverageChanged_;
  ScopedConnection statusConnection_;
  ScopedConnection jumpConnection_;
  ScopedConnection frameConnection_;
};
