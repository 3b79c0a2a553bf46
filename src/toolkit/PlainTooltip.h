#pragma once

#include <string>

#include <gtkmm/tooltip.h>
#include <gtkmm/widget.h>

#include "platform/ScopedConnection.h"
#include "toolkit/AccessibleName.h"

// A widget's tooltip as plain text, handed to GTK only when the tooltip is
// about to show. Setting a widget's tooltip text makes GTK 4.8 ask the X
// server where the pointer is, a round trip per call; list rows set several
// on every bind, hundreds per keystroke, so they keep their texts here
// instead. An empty text shows no tooltip. Main loop only; it must not
// outlive the widget.
class PlainTooltip {
public:
  // Whether the text also names the widget for screen readers: it does for
  // an icon button, whose tooltip is its one text.
  enum class Naming { tooltipOnly, namesWidget };

  explicit PlainTooltip(Gtk::Widget& widget, Naming naming = Naming::tooltipOnly)
      : widget_(widget), naming_(naming) {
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

  void set(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (naming_ == Naming::namesWidget) setAccessibleName(widget_, text_);
  }
  const std::string& text() const { return text_; }

private:
  Gtk::Widget& widget_;
  Naming naming_;
  std::string text_;
  ScopedConnection query_;
};
