#pragma once

#include <functional>
#include <memory>

#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/widget.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "toolkit/ModalGuard.h"

// The popover of one of the finder's toolbar buttons, opening below it. Its
// content is made anew at every opening and let go once it has closed, so
// each opening shows the models' values with the view's own state (fields,
// disclosures, segments) at its defaults. The finder's modal guard is raised
// while it shows, so the panel never hides under it. Main thread only; the
// button, guard and scheduler must outlive it.
class SnifferPopover {
public:
  using MakeContent = std::function<std::unique_ptr<Gtk::Widget>()>;

  SnifferPopover(Gtk::MenuButton& button, ModalGuard& guard, Scheduler& scheduler, MakeContent makeContent);
  ~SnifferPopover();
  SnifferPopover(const SnifferPopover&) = delete;
  SnifferPopover& operator=(const SnifferPopover&) = delete;

  void open() { button_.popup(); }
  void close() { button_.popdown(); }
  bool isShown() const { return popover_.get_visible(); }
  Gtk::Popover& popover() { return popover_; }

  // What shows while open; null while closed.
  template <typename View>
  View* content() const {
    return dynamic_cast<View*>(content_.get());
  }

private:
  void opened();
  void closed();

  Gtk::MenuButton& button_;
  ModalGuard& guard_;
  Scheduler& scheduler_;
  MakeContent makeContent_;
  Gtk::Popover popover_;
  std::unique_ptr<Gtk::Widget> content_;
  ModalGuard::Hold hold_;
  ScopedConnection shown_;
  ScopedConnection closed_;
  Lifetime lifetime_;
};
