#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "V3E8Vadazoz/engine/SnifferManager.h"
#include "platform/ScopedConnection.h"

// One tab in the finder's tab strip: its caption, which follows the tab's
// page, and its close button. Main thread only; the manager outlives it.
class SnifferTabButton final : public Gtk::Box {
public:
  static constexpr int width = 170;
  static constexpr int height = 28;
  static constexpr const char* newTabCaption = "New Tab";
  static constexpr const char* closeTooltip = "Close Tab";

  SnifferTabButton(SnifferManager& manager, std::function<void()> select, std::function<void()> close);

  void setSelected(bool selected);
  std::string caption() const { return caption_.get_text(); }
  Gtk::Button& selectButton() { return select_; }
  Gtk::Button& closeButton() { return close_; }

  // The page's title; else the host of the typed address, or the text
  // itself when it names none; else "New Tab".
  static std::string captionFor(std::string_view title, std::string_view address);

private:
  void showCaption();

  SnifferManager& manager_;
  Gtk::Button select_;
  Gtk::Box selectContent_{Gtk::Orientation::HORIZONTAL, 5};
  Gtk::Label caption_;
  Gtk::Button close_;
  std::vector<ScopedConnection> connections_;
};
