#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <gtkmm/widget.h>
#include <sigc++/sigc++.h>

#include "platform/MpvMediaPlayer.h"
#include "toolkit/PlayerPictureTap.h"

// The widget that shows the picture of an MpvMediaPlayer (made with the
// "libmpv" video output): MpvVideoArea draws with OpenGL, MpvVideoPicture
// with mpv's software renderer into memory. The app keeps one for the
// window's life and moves it between views; placement (fit, fill, zoom, pan)
// is the player's, so it is the same whichever draws.
//
// The player must outlive the output: its render context has to be freed
// before the mpv handle.
//
// As a picture tap it hands the recorder the frame it has just drawn.
class MpvVideoOutput : public PlayerPictureTap {
public:
  enum class Kind { gl, software };

  // VELMORA_VIDEO_OUTPUT=software or gl; without either, the software
  // picture where the machine draws OpenGL on the CPU only (there it costs
  // less than mpv's GL drawing plus GTK compositing it), else OpenGL.
  static Kind kindFromEnvironment();
  // `requested` is that variable's value (empty when unset).
  static Kind kindFor(std::string_view requested, bool glIsSoftwareOnly);
  static std::unique_ptr<MpvVideoOutput> create(MpvMediaPlayer& player, Kind kind = kindFromEnvironment());

  ~MpvVideoOutput() override = default;
  MpvVideoOutput(const MpvVideoOutput&) = delete;
  MpvVideoOutput& operator=(const MpvVideoOutput&) = delete;

  virtual Gtk::Widget& widget() = 0;
  // Whether mpv can draw here now.
  virtual bool hasRenderContext() const = 0;
  // Makes what mpv draws with before the widget is in a window, so a file
  // opened at launch starts at once; nothing to do where that is always so.
  virtual void prepareRenderContext() {}

  Gtk::Widget& tapWidget() override { return widget(); }
  void readPicture(Region region, std::int64_t notBefore, Reader reader) override;

  // Whether the picture fills the widget, cut at two edges (mpv's panscan 1),
  // or fits inside it with bars (panscan 0). Fit at first.
  void setAspectFill(bool fill);
  bool aspectFill() const { return aspectFill_; }

  // The picture scaled by 2^zoom about its fitted or filled place and moved by
  // shares of its scaled width and height (mpv's video-zoom and video-pan-x/y).
  // A view that shows only part of a larger picture sizes the widget to that
  // part and moves the picture in it, so mpv draws no pixel that is cut off.
  // None at first.
  struct PictureOffset {
    double zoom = 0;
    double panX = 0;
    double panY = 0;
    bool operator==(const PictureOffset&) const = default;
  };
  void setPictureOffset(const PictureOffset& offset);
  const PictureOffset& pictureOffset() const { return pictureOffset_; }

  // Frames handed over by mpv and drawn here (not redraws at a new size).
  std::uint64_t videoFramesRendered() const { return videoFramesRendered_; }
  // Pictures handed to tap readers.
  std::uint64_t picturesRead() const { return picturesRead_; }
  // Emitted on the main loop when mpv has a new frame, before it is drawn;
  // the picture's size may have changed with it.
  sigc::signal<void()>& signalFrameReady() { return frameReady_; }

protected:
  explicit MpvVideoOutput(MpvMediaPlayer& player);

  struct PendingRead {
    Region region;
    std::int64_t notBefore = 0;
    Reader reader;
  };
  bool hasPendingRead() const { return pendingRead_.has_value(); }
  // The waiting read, taken, if it is due now; null when it is not, or when
  // its region lies outside a frame of `width` × `height` pixels (dropped).
  std::optional<PendingRead> takeDueRead(int width, int height, std::int64_t now);
  // A picture of the region's size taken at `time`, its pixels still to fill.
  static PlayerPicture pictureOf(const Region& region, std::int64_t time);

  MpvMediaPlayer& player_;
  std::uint64_t videoFramesRendered_ = 0;
  std::uint64_t picturesRead_ = 0;
  sigc::signal<void()> frameReady_;

private:
  bool aspectFill_ = false;
  PictureOffset pictureOffset_;
  std::optional<PendingRead> pendingRead_;
};
