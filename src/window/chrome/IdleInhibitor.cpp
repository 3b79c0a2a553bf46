/*
 * Turns a wanted flag into at most one inhibition cookie, held together with the application that
 * gave it. Setting the flag and a change of the window's application both end in apply(), which
 * compares the flag with the cookie.
 */
#include "window/chrome/IdleInhibitor.h"

IdleInhibitor::IdleInhibitor(Gtk::Window& window) : window_(window) {
  // The window may join its application after it started playing.
  applicationChanged_ = window_.property_application().signal_changed().connect([this] { apply(); });
}

IdleInhibitor::~IdleInhibitor() {
  applicationChanged_ = {};
  if (cookie_ && holder_) uninhibit(*holder_, cookie_);
}

void IdleInhibitor::setInhibited(bool inhibited) {
  if (wanted_ == inhibited) return;
  wanted_ = inhibited;
  apply();
}

void IdleInhibitor::apply() {
  if (!wanted_) {
    if (cookie_ && holder_) uninhibit(*holder_, cookie_);
    cookie_ = 0;
    holder_.reset();
    return;
  }
  // A cookie of 0, after a refusal or without an application, counts as not held, so the next
  // change of application asks again.
  if (cookie_) return;
  holder_ = window_.get_application();
  if (holder_) cookie_ = inhibit(*holder_);
}

unsigned IdleInhibitor::inhibit(Gtk::Application& application) {
  return application.inhibit(window_, Gtk::Application::InhibitFlags::IDLE, "Playing a video");
}

void IdleInhibitor::uninhibit(Gtk::Application& application, unsigned cookie) { application.uninhibit(cookie); }
