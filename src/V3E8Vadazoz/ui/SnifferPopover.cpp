#include "V3E8Vadazoz/ui/SnifferPopover.h"

#include <utility>

SnifferPopover::SnifferPopover(Gtk::MenuButton& button, ModalGuard& guard, Scheduler& scheduler,
                               MakeContent makeContent)
    : button_(button), guard_(guard), scheduler_(scheduler), makeContent_(std::move(makeContent)) {
  popover_.set_position(Gtk::PositionType::BOTTOM);
  shown_ = popover_.signal_show().connect([this] { opened(); });
  closed_ = popover_.signal_closed().connect([this] { closed(); });
  button_.set_popover(popover_);
}

SnifferPopover::~SnifferPopover() {
  lifetime_.end();
  popover_.unset_child();
  content_.reset();
  button_.unset_popover();
}

void SnifferPopover::opened() {
  hold_ = guard_.raise();
  if (content_) return;
  content_ = makeContent_();
  if (content_) popover_.set_child(*content_);
}

void SnifferPopover::closed() {
  hold_ = {};
  // The content may be what closed the popover, from inside one of its own
  // handlers: it goes on the next turn, unless the popover opened again.
  scheduler_.post([this, token = lifetime_.token()] {
    if (!token || popover_.get_visible()) return;
    popover_.unset_child();
    content_.reset();
  });
}
