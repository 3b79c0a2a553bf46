#include "surface/PlayerSurface.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "surface/OKVideoPlayerView.h"
#include "surface/YouTubePlayerView.h"
#include "toolkit/AccessibleName.h"
#include "toolkit/PlayerSurfaceRegistry.h"

namespace {

// Calls `handler` after each change of `field`, not for the value it has now.
template <typename T, typename Handler>
ScopedConnection whenChanged(Published<T>& field, Handler handler) {
  return field.signalChanged().connect([handler = std::move(handler)](const T&, const T&) { handler(); });
}

}  // namespace

PlayerSurface::PlayerSurface(PlayerModel& model, MediaPlayer& player, MpvVideoOutput& videoArea, FaceSource& faces)
    : model_(model), player_(player) {
  blackGround_ = Gtk::make_managed<Gtk::Box>();
  blackGround_->add_css_class("velmora-surface-black");
  blackGround_->set_hexpand(true);
  blackGround_->set_vexpand(true);
  set_child(*blackGround_);

  nativeView_ = Gtk::make_managed<PlayerHostingView>(player, videoArea, faces);
  nativeView_->set_hexpand(true);
  nativeView_->set_vexpand(true);
  add_overlay(*nativeView_);
  coverageConnection_ = nativeView_->signalCoverageChanged().connect([this] { updateBlackGround(); });

  webSlot_ = Gtk::make_managed<Gtk::Box>();
  webSlot_->set_hexpand(true);
  webSlot_->set_vexpand(true);
  webSlot_->set_visible(false);
  add_overlay(*webSlot_);

  placeholder_ = static_cast<Gtk::Button*>(makePlaceholder());
  add_overlay(*placeholder_);
  buffering_ = makeBufferingOverlay();
  add_overlay(*buffering_);

  // The surface follows only the fields it shows, not every objectDidChange
  // (one comes each 0.25 s during playback). Those fields change in the middle
  // of the model's operations (play() clears the web content before the
  // player has its item; a switch of service clears one content before it
  // sets the other), so the surface reads them once, on the next turn. Every
  // change of the player's item comes with one of them: mediaLoadID is new
  // with each play(), stop() clears currentURL, showWebContent sets a web
  // content. No objectDidChange fallback is needed.
  const auto refreshLater = [this] { scheduleRefresh(); };
  modelConnections_.push_back(whenChanged(model_.youtubeContent, refreshLater));
  modelConnections_.push_back(whenChanged(model_.okVideoContent, refreshLater));
  modelConnections_.push_back(whenChanged(model_.mediaLoadID, refreshLater));
  modelConnections_.push_back(whenChanged(model_.currentURL, refreshLater));
  // An item given to or taken from the player without the model (as the
  // video tests do) changes no field; the status change that follows every
  // new or removed item tells.
  playerConnection_ = player_.signalTimeControlStatusChanged().connect([this] { updatePlaceholder(); });
  // Neither of these two takes a half-done operation for a stalled live
  // stream: isBuffering is only ever set while isLiveStream holds.
  modelConnections_.push_back(model_.isLiveStream.bind([this](bool) { updateBufferingOverlay(); }));
  modelConnections_.push_back(model_.isBuffering.bind([this](bool) { updateBufferingOverlay(); }));
  refresh();
}

PlayerSurface::~PlayerSurface() {
  // Taken down with its window, the surface may have lost the web slot
  // already: the players' views leave whatever parent they still have.
  for (auto* view : {youtubePlayer_ ? &youtubePlayer_->webView() : nullptr,
                     okVideoPlayer_ ? &okVideoPlayer_->webView() : nullptr}) {
    if (view && view->get_parent()) view->unparent();
  }
  youtubePlayer_.reset();
  okVideoPlayer_.reset();
}

YouTubeHostingView* PlayerSurface::webView() {
  if (youtubePlayer_) return &youtubePlayer_->webView();
  if (okVideoPlayer_) return &okVideoPlayer_->webView();
  return nullptr;
}

void PlayerSurface::setPortraitMode(PortraitDisplayMode mode) {
  portraitMode_ = mode;
  nativeView_->setDisplayMode(mode);
}

void PlayerSurface::setFullScreen(bool fullScreen) { nativeView_->setFillScreen(fullScreen); }

void PlayerSurface::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  model_.scheduler().post([this, token = lifetime_.token()] {
    if (!token) return;
    refreshPending_ = false;
    refresh();
  });
}

void PlayerSurface::refresh() {
  const bool web = model_.youtubeContent.get() || model_.okVideoContent.get();
  if (web && showsNative_) {
    nativeView_->set_visible(false);
  } else if (!web && !showsNative_) {
    // Back from a web page, the native view starts over as a new one would.
    nativeView_->setHorizontalPan(0);
    nativeView_->setDisplayMode(portraitMode_);
    nativeView_->set_visible(true);
  }
  showsNative_ = !web;
  refreshWebPlayer();
  if (showsNative_) PlayerSurfaceRegistry::shared().setSurface(*nativeView_);
  updateBlackGround();
  updatePlaceholder();
}

void PlayerSurface::updatePlaceholder() {
  const bool web = model_.youtubeContent.get() || model_.okVideoContent.get();
  placeholder_->set_visible(!web && !player_.hasCurrentItem());
}

void PlayerSurface::updateBufferingOverlay() {
  buffering_->set_visible(model_.isLiveStream.get() && model_.isBuffering.get());
}

void PlayerSurface::updateBlackGround() {
  // Painted over by a covering native view, the black would cost one more
  // pass over every pixel each frame; GTK skips a widget of opacity 0.
  blackGround_->set_opacity(showsNative_ && nativeView_->coversItself() ? 0 : 1);
}

void PlayerSurface::refreshWebPlayer() {
  const auto& youtube = model_.youtubeContent.get();
  const auto& okVideo = model_.okVideoContent.get();
  if (youtube) {
    dropOKVideoPlayer();
    if (youtubePlayer_) {
      youtubePlayer_->update(*youtube);
    } else {
      youtubePlayer_ = std::make_unique<YouTubePlayerView>(
          *youtube, [this](bool playing) { model_.webPagePlayingChanged(playing); });
      showWebView(youtubePlayer_->webView());
    }
  } else if (okVideo) {
    dropYouTubePlayer();
    if (okVideoPlayer_) {
      okVideoPlayer_->update(*okVideo);
    } else {
      okVideoPlayer_ = std::make_unique<OKVideoPlayerView>(*okVideo);
      showWebView(okVideoPlayer_->webView());
    }
  } else {
    dropYouTubePlayer();
    dropOKVideoPlayer();
  }
}

void PlayerSurface::showWebView(YouTubeHostingView& view) {
  webSlot_->append(view);
  webSlot_->set_visible(true);
}

void PlayerSurface::dropYouTubePlayer() {
  if (!youtubePlayer_) return;
  webSlot_->remove(youtubePlayer_->webView());
  webSlot_->set_visible(false);
  youtubePlayer_.reset();
}

void PlayerSurface::dropOKVideoPlayer() {
  if (!okVideoPlayer_) return;
  webSlot_->remove(okVideoPlayer_->webView());
  webSlot_->set_visible(false);
  okVideoPlayer_.reset();
}

Gtk::Widget* PlayerSurface::makePlaceholder() {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_has_frame(false);
  button->add_css_class("velmora-open-media");
  setTooltipAndName(*button, "Open Media");
  button->set_halign(Gtk::Align::CENTER);
  button->set_valign(Gtk::Align::CENTER);
  button->set_focus_on_click(false);

  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  // The empty space around the texts takes clicks too.
  stack->set_margin(28);
  auto* symbol = Gtk::make_managed<Gtk::Image>();
  symbol->set_from_icon_name("velmora-play-rectangle-symbolic");
  symbol->set_pixel_size(52);
  symbol->add_css_class("velmora-open-media-symbol");
  auto* title = Gtk::make_managed<Gtk::Label>("Click to open media");
  title->add_css_class("velmora-open-media-title");
  auto* hint = Gtk::make_managed<Gtk::Label>("or drop a video or audio file here");
  hint->add_css_class("velmora-open-media-hint");
  stack->append(*symbol);
  stack->append(*title);
  stack->append(*hint);
  button->set_child(*stack);
  button->signal_clicked().connect([this] { model_.openFile(); });
  return button;
}

Gtk::Widget* PlayerSurface::makeBufferingOverlay() {
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  stack->add_css_class("velmora-buffering");
  stack->set_halign(Gtk::Align::CENTER);
  stack->set_valign(Gtk::Align::CENTER);
  stack->set_can_target(false);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_size_request(32, 32);
  spinner->start();
  auto* label = Gtk::make_managed<Gtk::Label>("Buffering\u2026");
  stack->append(*spinner);
  stack->append(*label);
  stack->set_visible(false);
  return stack;
}
