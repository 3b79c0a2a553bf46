#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "platform/ScopedConnection.h"
#include "toolkit/PlainTooltip.h"

// One domain of the block list: a globe, the domain as plain text, and its
// delete button. A list row, made once and shown with domain after domain.
// Main thread only.
class SnifferDomainRow final : public Gtk::Box {
public:
  explicit SnifferDomainRow(std::function<void(const std::string& domain)> remove);

  void show(const std::string& domain);
  // The delete button's tooltip for `domain`.
  static std::string deleteTooltip(const std::string& domain);

private:
  std::function<void(const std::string&)> remove_;
  std::string domain_;
  Gtk::Label* label_ = nullptr;
  std::unique_ptr<PlainTooltip> tooltip_;
  ScopedConnection clicked_;
};
