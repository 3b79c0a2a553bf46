#pragma once

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "platform/ScopedConnection.h"

// Keeps the desktop from going idle (blanking the screen, locking it) while
// held: the window's application asks the session for it. Desktops without
// a session service that grants it simply go idle as before.
//
// Main thread only. `window` must outlive the inhibitor.
class IdleInhibitor {
public:
  explicit IdleInhibitor(Gtk::Window& window);
  virtual ~IdleInhibitor();
  IdleInhibitor(const IdleInhibitor&) = delete;
  IdleInhibitor& operator=(const IdleInhibitor&) = delete;

  // Holds the inhibition or lets it go; a repeated value changes nothing.
  void setInhibited(bool inhibited);
  bool isInhibited() const { return wanted_; }

protected:
  // What asks the session; a test may answer instead. `inhibit` returns the
  // session's cookie, 0 when it refused.
  virtual unsigned inhibit(Gtk::Application& application);
  virtual void uninhibit(Gtk::Application& application, unsigned cookie);

private:
  void apply();

  Gtk::Window& window_;
  bool wanted_ = false;
  // The application that holds the cookie, kept until it is given back.
  Glib::RefPtr<Gtk::Application> holder_;
  unsigned cookie_ = 0;
  ScopedConnection applicationChanged_;
};
