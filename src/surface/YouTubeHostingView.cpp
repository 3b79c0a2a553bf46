#include "surface/YouTubeHostingView.h"

#include <gtkmm/window.h>

#include "platform/NotificationCenter.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/YouTubePlayerRegistry.h"
#include "toolkit/PlayerSurfaceRegistry.h"

YouTubeHostingView::YouTubeHostingView()
    : WebViewHolder(Settings{PageFullScreen::refused, MediaStart::withoutUserGesture}) {
  // Capture phase and never claimed: the click is seen first, then the page
  // gets it all the same. Only the primary button counts, as on the native
  // player: a secondary or middle click is the page's alone.
  click_ = Gtk::GestureClick::create();
  click_->set_button(GDK_BUTTON_PRIMARY);
  click_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click_->signal_pressed().connect(sigc::mem_fun(*this, &YouTubeHostingView::onPressed));
  add_controller(click_);
}

YouTubeHostingView::~YouTubeHostingView() {
  YouTubePlayerRegistry::shared().removeWebView(*this);
  OKVideoPlayerRegistry::shared().removeWebView(*this);
  PlayerSurfaceRegistry::shared().removeSurface(*this);
}

PlayerRect YouTubeHostingView::recordingRectInView() const {
  return PlayerRect{0, 0, static_cast<double>(get_width()), static_cast<double>(get_height())};
}

void YouTubeHostingView::onPressed(int, double, double) {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  NotificationCenter::defaultCenter().post(NotificationName::playerSurfaceClicked, static_cast<const void*>(window));
}
