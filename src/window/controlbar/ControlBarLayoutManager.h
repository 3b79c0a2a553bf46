#pragma once

#include <map>

#include <gtkmm/layoutmanager.h>
#include <gtkmm/widget.h>

#include "window/controlbar/ControlBarLayout.h"

// Lays out a widget's children in one row as ControlBarLayout shares it: each
// child at least as wide as it asks, and as wide as it prefers when there is
// room; the children that expand horizontally stretch. Each child takes the
// row's whole height and aligns itself in it. Main thread only.
class ControlBarLayoutManager final : public Gtk::LayoutManager {
public:
  static Glib::RefPtr<ControlBarLayoutManager> create(ControlBarLayout::Gap gap);

  // `child` prefers `width` (its margins included) when there is room, though
  // it asks for less.
  void preferWidth(const Gtk::Widget& child, int width);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget& widget) const override;
  void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                     int& natural, int& minimumBaseline, int& naturalBaseline) const override;
  void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;

private:
  explicit ControlBarLayoutManager(ControlBarLayout::Gap gap);
  ControlBarLayout layoutOf(const Gtk::Widget& widget) const;

  ControlBarLayout::Gap gap_;
  std::map<const Gtk::Widget*, int> preferredWidths_;
};
