#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "playback/PlayerModel.h"
#include "surface/MpvVideoOutput.h"
#include "surface/PlayerHostingView.h"

class OKVideoPlayerView;
class YouTubeHostingView;
class YouTubePlayerView;

// The player area: black, with exactly one picture source (the YouTube player
// while the model has YouTube content, else the OK video player while it has
// OK video content, else the native player view), the
// open-media placeholder while nothing is loaded, and the buffering overlay
// of a stalled live stream, which never takes clicks. The native view lives as
// long as the surface (a web page only hides it); the video area it shows
// belongs to the window's owner and must outlive the surface.
//
// The surface is opaque: a window whose content is the surface (apart from
// its menu bar) can take the style class "velmora-player-window" (from the
// application style), which leaves out the window's own background under the
// picture.
class PlayerSurface final : public Gtk::Overlay {
public:
  // `model`, `player` (the model's native player), `videoArea` and `faces`
  // must outlive it.
  PlayerSurface(PlayerModel& model, MediaPlayer& player, MpvVideoOutput& videoArea, FaceSource& faces);
  ~PlayerSurface() override;

  void setPortraitMode(PortraitDisplayMode mode);
  // The window's full-screen state, handed to the native view as its
  // fillScreen; the picture's geometry does not depend on it.
  void setFullScreen(bool fullScreen);

  PlayerHostingView& nativeView() { return *nativeView_; }
  // The web player's view on screen, or null.
  YouTubeHostingView* webView();
  Gtk::Widget& placeholder() { return *placeholder_; }
  Gtk::Widget& bufferingOverlay() { return *buffering_; }

private:
  void scheduleRefresh();
  void refresh();
  void refreshWebPlayer();
  void updatePlaceholder();
  void updateBufferingOverlay();
  void showWebView(YouTubeHostingView& view);
  void dropYouTubePlayer();
  void dropOKVideoPlayer();
  Gtk::Widget* makePlaceholder();
  Gtk::Widget* makeBufferingOverlay();
  void updateBlackGround();

  PlayerModel& model_;
  MediaPlayer& player_;
  Gtk::Widget* blackGround_;
  PlayerHostingView* nativeView_;
  // Holds the web player's view above the native one; hidden while empty so
  // that it takes no clicks.
  Gtk::Box* webSlot_;
  std::unique_ptr<YouTubePlayerView> youtubePlayer_;
  std::unique_ptr<OKVideoPlayerView> okVideoPlayer_;
  Gtk::Button* placeholder_;
  Gtk::Widget* buffering_;
  PortraitDisplayMode portraitMode_ = PortraitDisplayMode::normal;
  bool showsNative_ = true;
  bool refreshPending_ = false;
  std::vector<ScopedConnection> modelConnections_;
  ScopedConnection playerConnection_;
  ScopedConnection coverageConnection_;
  Lifetime lifetime_;
};
