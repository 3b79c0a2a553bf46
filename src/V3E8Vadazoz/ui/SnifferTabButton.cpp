/*
 * Lays out one tab of the strip and keeps its caption in step with the manager. The title and the
 * address each have a binding, but both work out the whole caption anew from the current values,
 * so it does not matter which of them changed.
 */
#include "V3E8Vadazoz/ui/SnifferTabButton.h"

#include <gtkmm/image.h>
#include <pangomm/layout.h>

#include "platform/Text.h"
#include "platform/Url.h"

SnifferTabButton::SnifferTabButton(SnifferManager& manager, std::function<void()> select, std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), manager_(manager) {
  add_css_class("velmora-finder-tab");
  set_size_request(width, height);
  set_hexpand(false);
  set_margin_start(0);
  // The whole tab selects, the close button aside.
  auto* globe = Gtk::make_managed<Gtk::Image>();
  globe->set_from_icon_name("web-browser-symbolic");
  caption_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  caption_.set_single_line_mode(true);
  caption_.set_xalign(0);
  caption_.set_hexpand(true);
  selectContent_.append(*globe);
  selectContent_.append(caption_);
  select_.set_child(selectContent_);
  select_.set_has_frame(false);
  select_.set_hexpand(true);
  select_.signal_clicked().connect(std::move(select));
  close_.set_icon_name("window-close-symbolic");
  close_.set_has_frame(false);
  close_.set_tooltip_text(closeTooltip);
  close_.add_css_class("velmora-finder-tab-close");
  close_.signal_clicked().connect(std::move(close));
  // The two buttons are siblings, so a click on the close button does not also run `select`.
  append(select_);
  append(close_);
  connections_.emplace_back(manager_.pageTitle.bind([this](const std::string&) { showCaption(); }));
  connections_.emplace_back(manager_.address.bind([this](const std::string&) { showCaption(); }));
}

void SnifferTabButton::setSelected(bool selected) {
  if (selected) {
    add_css_class("selected");
  } else {
    remove_css_class("selected");
  }
}

std::string SnifferTabButton::captionFor(std::string_view title, std::string_view address) {
  // The title is not trimmed: one made only of spaces still wins over the address.
  if (!title.empty()) return std::string(title);
  const std::string_view typed = Text::trimmedWhitespaceAndNewlines(address);
  if (typed.empty()) return newTabCaption;
  if (const auto url = Url::parse(typed)) {
    // A text can parse as a URL and still have no host, or an empty one; it then falls through to
    // the trimmed text itself.
    if (auto host = url->host(); host && !host->empty()) return *host;
  }
  return std::string(typed);
}

void SnifferTabButton::showCaption() {
  // Titles and addresses come from pages: plain text only.
  caption_.set_text(captionFor(manager_.pageTitle.get(), manager_.address.get()));
}
