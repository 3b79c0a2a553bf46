#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "platform/ScopedConnection.h"

// The search of the finder's lists: a magnifying glass, a frameless field
// and, while the field holds any text (spaces too), a button that empties
// it. `changed` runs with the text after every change. Main thread only.
class SnifferSearchRow final : public Gtk::Box {
public:
  SnifferSearchRow(const char* placeholder, int symbolSize, std::function<void(const std::string& text)> changed);

  Gtk::Entry& field() { return *field_; }
  Gtk::Button& clearButton() { return *clearButton_; }

private:
  std::function<void(const std::string&)> changed_;
  Gtk::Entry* field_ = nullptr;
  Gtk::Button* clearButton_ = nullptr;
  std::vector<ScopedConnection> connections_;
};
