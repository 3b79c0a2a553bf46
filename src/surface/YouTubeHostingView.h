#pragma once

#include <gtkmm/gestureclick.h>

#include "toolkit/PlayerRecordingSurface.h"
#include "toolkit/WebViewHolder.h"

// The web view both embedded players (YouTube and OK video) play in: a web
// view holder with WebKit's own full screen off and media allowed to start
// without a click.
//
// Every press of the primary button (each of a double click too) posts
// playerSurfaceClicked with the window (the Gtk::Window* it is in, or null) as
// object and then reaches the page; presses of the other buttons only reach
// the page.
//
// Registries never keep a view alive: a view going away leaves both web
// player registries and the surface registry (each only if it is still the
// one registered there). Main thread only.
class YouTubeHostingView final : public WebViewHolder, public PlayerRecordingSurface {
public:
  YouTubeHostingView();
  ~YouTubeHostingView() override;

  Gtk::Widget& recordingView() override { return *this; }
  PlayerRect recordingRectInView() const override;

private:
  void onPressed(int pressCount, double x, double y);

  Glib::RefPtr<Gtk::GestureClick> click_;
};
