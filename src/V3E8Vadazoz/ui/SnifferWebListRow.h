#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"
#include "platform/ScopedConnection.h"
#include "toolkit/PlainTooltip.h"

// One entry of the web list: its badge, title, address, time and visits,
// and the star, "Open in New Tab", "Copy URL" and "Remove" buttons; a click
// elsewhere on the row opens the entry. Titles and addresses are shown as
// plain text. A list row, made once and shown with entry after entry. Main
// thread only.
class SnifferWebListRow final : public Gtk::Box {
public:
  using Action = std::function<void(const SnifferSavedWebsite& site)>;
  struct Actions {
    Action select;
    Action openInNewTab;
    Action toggleFavorite;
    Action copy;
    Action remove;
  };

  explicit SnifferWebListRow(Actions actions);

  // Shows `site`, its time already said relative to now.
  void show(const SnifferSavedWebsite& site, const std::string& relativeTime);
  // "• N visits" from two visits on, else nothing.
  static std::string visitsText(std::int64_t visitCount);

  Gtk::Label& titleLabel() { return *title_; }
  Gtk::Label& addressLabel() { return *address_; }
  Gtk::Label& timeLabel() { return *time_; }
  Gtk::Label& visitsLabel() { return *visits_; }
  Gtk::Button& starButton() { return *star_; }
  const PlainTooltip& starTooltip() const { return *starTooltip_; }

private:
  Gtk::Button* addButton(Gtk::Box& buttons, const char* iconName, int size, const char* styleClass,
                         const char* tooltip, Action Actions::*action);
  void showFavorite(bool favorite);

  Actions actions_;
  SnifferSavedWebsite site_;
  Gtk::Box* badge_ = nullptr;
  Gtk::Image* badgeSymbol_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* address_ = nullptr;
  Gtk::Label* time_ = nullptr;
  Gtk::Label* visits_ = nullptr;
  Gtk::Button* star_ = nullptr;
  Gtk::Image* starSymbol_ = nullptr;
  std::vector<std::unique_ptr<PlainTooltip>> tooltips_;
  PlainTooltip* starTooltip_ = nullptr;
  std::optional<bool> shownFavorite_;
  std::vector<ScopedConnection> connections_;
};
