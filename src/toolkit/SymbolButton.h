#pragma once

#include <string>

#include <glibmm/extraclassinit.h>
#include <gtkmm/iconpaintable.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

// Gives the symbol button's type the style sheet's name "button" and the
// role screen readers announce, both fixed per type before the first one is
// made.
class SymbolButtonClass : public Glib::ExtraClassInit {
protected:
  SymbolButtonClass();
};

// A button that shows only a symbolic icon, as one widget: it draws the
// symbol itself, centred, in its style's colour, where a Gtk::Button would
// hold a Gtk::Image child. A long list keeps a couple of hundred rows with a
// few of these each, and two widgets per button would be half the list's
// cost to make. Its style node is a "button" like any, so the theme's and
// the style sheet's button rules (frame, padding, hover, pressed) apply;
// the symbol's size is fixed in pixels when made. A primary click released
// over it, or Enter or Space while it has the focus, emits signalClicked.
// Main loop only.
class SymbolButton : public SymbolButtonClass, public Gtk::Widget {
public:
  SymbolButton(std::string iconName, int size);
  ~SymbolButton() override;
  SymbolButton(const SymbolButton&) = delete;
  SymbolButton& operator=(const SymbolButton&) = delete;

  // Shows another symbol, looked up when next drawn.
  void setSymbol(std::string iconName);
  const std::string& symbol() const { return iconName_; }
  int symbolSize() const { return size_; }

  sigc::signal<void()>& signalClicked() { return clicked_; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  std::string iconName_;
  int size_;
  Glib::RefPtr<Gtk::IconPaintable> icon_;
  int iconScale_ = 0;
  sigc::signal<void()> clicked_;
};
