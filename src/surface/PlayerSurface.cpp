#include "surface/PlayerSurface.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "surface/OKVideoPlayerView.h"
#include "surface/PlayerSurfaceRegistry.h"
#include "surface/YouTubePlayerView.h"

// From the compiled resource bundle; registered by hand because a static
// library's self-registering constructor would be dropped by the linker.
extern "C" void velmora_surface_register_resource(void);

namespace {

constexpr const char* surfaceStyle = R"css(
.velmora-surface-black { background-color: black; }
window.velmora-player-window { background: none; }
window.velmora-player-window > menubar { background-color: @theme_bg_color; }
.velmora-open-media { background: none; border: none; box-shadow: none; padding: 0; }
.velmora-open-media:hover, .velmora-open-media:active { background: none; }
.velmora-open-media-symbol { color: white; opacity: 0.38; }
.velmora-open-media-title { color: rgba(255, 255, 255, 0.72); font-weight: bold; font-size: 1.15em; }
.velmora-open-media-hint { color: rgba(255, 255, 255, 0.45); font-size: 0.85em; }
.velmora-buffering { color: rgba(255, 255, 255, 0.85); font-size: 0.85em; font-weight: 500;
                     text-shadow: 0 1px 3px rgba(0, 0, 0, 0.9); }
.velmora-buffering spinner { color: white; -gtk-icon-shadow: 0 1px 3px rgba(0, 0, 0, 0.9); }
)css";

// Once per display: the style and our own symbols in the icon theme.
void installStyleOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  velmora_surface_register_resource();
  auto display = Gdk::Display::get_default();
  if (!display) return;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(surfaceStyle);
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  Gtk::IconTheme::get_for_display(display)->add_resource_path("/org/velmora/Velmora/icons");
}

}  // namespace

PlayerSurface::PlayerSurface(PlayerModel& model, MediaPlayer& player, MpvVideoArea& videoArea, FaceSource& faces)
    : model_(model), player_(player) {
  installStyleOnce();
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

  modelConnection_ = model_.signalObjectDidChange().connect([this] { refresh(); });
  refresh();
}

PlayerSurface::~PlayerSurface() {
  dropYouTubePlayer();
  dropOKVideoPlayer();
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
  placeholder_->set_visible(!web && !player_.hasCurrentItem());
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
      youtubePlayer_ = std::make_unique<YouTubePlayerView>(*youtube);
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
  button->set_tooltip_text("Open Media");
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
