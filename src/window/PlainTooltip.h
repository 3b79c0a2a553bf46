#pragma once

#include <string>

#include <gtkmm/tooltip.h>
#include <gtkmm/widget.h>

#include "platform/ScopedConnection.h"

// A widget's tooltip as plain text, handed to GTK only when the tooltip is
// about to show. Setting a widget's tooltip text makes GTK 4.8 ask the X
// server where the pointer is, a round trip per call; list rows set several
// on every bind, hundreds per keystroke, so they keep their texts here
// instead. An empty text shows no tooltip. Main loop only; it must not
// outlive the widget.
class PlainTooltip {
public:
  explicit PlainTooltip(Gtk::Widget& widget) {
    widget.set_has_tooltip(true);
    query_ = widget.signal_query_tooltip().connect(
        [this](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
          if (text_.empty()) return false;
          tooltip->set_text(text_);
          return true;
        },
        false);
  }
  PlainTooltip(const PlainTooltip&) = delete;
  PlainTooltip& operator=(const PlainTooltip&) = delete;

  void set(std::string text) { text_ = std::move(text); }
  const std::string& text() const { return text_; }

private:
  std::string text_;
  ScopedConnection query_;
};
