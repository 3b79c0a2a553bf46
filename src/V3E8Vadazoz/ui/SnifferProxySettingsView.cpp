/*
 * Lays out a proxy form as one vertical column and ties it to a SnifferProxyManager in both
 * directions. The builders run from top to bottom, appending their sections and connecting the
 * controls' edits to the manager's setters; bindManager() then carries the manager's values back
 * into the widgets. The switch and the protocol buttons tell the two directions apart by
 * showingManager_, while the text fields go both ways through their EntryTextBinding objects.
 */
#include "V3E8Vadazoz/ui/SnifferProxySettingsView.h"

#include <cstdint>
#include <string>

#include <gtkmm/separator.h>

#include "V3E8Vadazoz/ui/SnifferControlsStyle.h"
#include "V3E8Vadazoz/ui/SnifferWidgets.h"
#include "toolkit/AccessibleName.h"

namespace {

constexpr int inset = 14;
constexpr int portFieldWidth = 75;

using ProxyType = SnifferProxyManager::ProxyType;

// What one preset button applies; the host is not here because all the presets share presetHost.
struct Preset {
  const char* title;
  ProxyType type;
  std::int64_t port;
};
constexpr const char* presetHost = "127.0.0.1";
constexpr Preset presets[] = {
    {"SOCKS5 (1080)", ProxyType::socks5, 1080},
    {"Tor (9050)", ProxyType::socks5, 9050},
    {"HTTP (8080)", ProxyType::http, 8080},
};

// A caption over a control, leading, 4 apart.
Gtk::Box* captioned(const char* caption, Gtk::Widget& control) {
  // The column is managed but has no parent yet, so the caller must append it somewhere for it to
  // be owned.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  auto* label = makePlainLabel(caption, {"velmora-finder-caption", "velmora-finder-secondary"});
  label->set_xalign(0);
  column->append(*label);
  column->append(control);
  return column;
}

}  // namespace

SnifferProxySettingsView::SnifferProxySettingsView(SnifferProxyManager& proxy)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), proxy_(proxy) {
  SnifferControlsStyle::install();
  add_css_class("velmora-finder-proxy-settings");
  // Only the width is fixed; -1 leaves the height to the content, which grows when the
  // authentication part is expanded.
  set_size_request(width, -1);
  set_margin(inset);
  buildHeader();
  append(*Gtk::make_managed<Gtk::Separator>());
  buildSwitch();
  buildProtocol();
  buildServer();
  buildAuthentication();
  append(*Gtk::make_managed<Gtk::Separator>());
  buildPresets();
  append(*Gtk::make_managed<Gtk::Separator>());
  noteLabel_ = makePlainLabel(note, {"velmora-finder-caption2", "velmora-finder-secondary"});
  noteLabel_->set_wrap(true);
  noteLabel_->set_xalign(0);
  // Wrapping at the view's width, never wider.
  noteLabel_->set_max_width_chars(1);
  noteLabel_->set_hexpand(true);
  append(*noteLabel_);
  // This must come after all the builders, since the handlers it binds dereference the widgets and
  // the text bindings made there.
  bindManager();
}

void SnifferProxySettingsView::buildHeader() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  row->append(*makeSymbol("network-vpn-symbolic", 16));
  auto* title = makePlainLabel("VPN / Proxy Configuration", {"velmora-finder-headline"});
  title->set_hexpand(true);
  title->set_xalign(0);
  row->append(*title);
  statusBadge_ = makePlainLabel("", {"velmora-finder-badge", "velmora-finder-caption2"});
  statusBadge_->set_valign(Gtk::Align::CENTER);
  row->append(*statusBadge_);
  append(*row);
}

void SnifferProxySettingsView::buildSwitch() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* label = makePlainLabel("Enable Proxy Tunnel");
  label->set_hexpand(true);
  label->set_xalign(0);
  row->append(*label);
  enableSwitch_ = Gtk::make_managed<Gtk::Switch>();
  enableSwitch_->set_valign(Gtk::Align::CENTER);
  enableSwitch_->add_css_class("velmora-finder-mini");
  nameByLabel(*enableSwitch_, *label);
  // The property changes both when the user flips the switch and when bindManager() sets it; the
  // flag lets only the user's change reach setEnabled().
  connections_.emplace_back(enableSwitch_->property_active().signal_changed().connect([this] {
    if (!showingManager_) proxy_.setEnabled(enableSwitch_->get_active());
  }));
  row->append(*enableSwitch_);
  append(*row);
}

void SnifferProxySettingsView::buildProtocol() {
  auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  segments->add_css_class("linked");
  socks5Segment_ = Gtk::make_managed<Gtk::ToggleButton>(SnifferProxyManager::rawValue(ProxyType::socks5));
  httpSegment_ = Gtk::make_managed<Gtk::ToggleButton>(SnifferProxyManager::rawValue(ProxyType::http));
  // Grouping makes the two buttons exclusive, so turning one on turns the other off.
  httpSegment_->set_group(*socks5Segment_);
  for (auto [segment, type] : {std::pair{socks5Segment_, ProxyType::socks5}, std::pair{httpSegment_, ProxyType::http}}) {
    segment->set_use_underline(false);
    segment->set_hexpand(true);
    // One switch of protocol toggles both buttons. Going from SOCKS5 to HTTP, the SOCKS5 handler
    // finds its button inactive and does nothing, and the HTTP handler alone calls setProxyType().
    connections_.emplace_back(segment->signal_toggled().connect([this, segment, type] {
      if (!showingManager_ && segment->get_active()) proxy_.setProxyType(type);
    }));
    segments->append(*segment);
  }
  segments->set_hexpand(true);
  auto* section = captioned("Proxy Protocol", *segments);
  append(*section);
}

void SnifferProxySettingsView::buildServer() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  hostField_ = Gtk::make_managed<Gtk::Entry>();
  hostField_->set_placeholder_text(hostPlaceholder);
  auto* hostColumn = captioned("Server Address (IP / Domain)", *hostField_);
  hostColumn->set_hexpand(true);
  setAccessibleName(*hostField_, "Server Address (IP / Domain)");
  row->append(*hostColumn);
  portField_ = Gtk::make_managed<Gtk::Entry>();
  portField_->set_placeholder_text("1080");
  portField_->set_size_request(portFieldWidth, -1);
  // An entry asks for room for many characters by default; asking for one lets portFieldWidth set
  // the column's width and leaves the rest to the host.
  portField_->set_width_chars(1);
  setAccessibleName(*portField_, "Port");
  row->append(*captioned("Port", *portField_));
  append(*row);
  // The bindings are made after their entries because they refer to them. The port travels as the
  // typed text, with no conversion to a number here.
  host_ = std::make_unique<EntryTextBinding>(*hostField_, [this](const std::string& text) { proxy_.setHost(text); });
  port_ = std::make_unique<EntryTextBinding>(*portField_,
                                             [this](const std::string& text) { proxy_.setPortString(text); });
}

void SnifferProxySettingsView::buildAuthentication() {
  authentication_ = Gtk::make_managed<Gtk::Expander>();
  authentication_->set_label_widget(
      *makePlainLabel("Authentication (Username / Password)", {"velmora-finder-caption", "velmora-finder-secondary"}));
  authentication_->set_expanded(false);
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  fields->set_margin_top(4);
  usernameField_ = Gtk::make_managed<Gtk::Entry>();
  setPlaceholderAndName(*usernameField_, "Username (optional)");
  fields->append(*usernameField_);
  passwordField_ = Gtk::make_managed<Gtk::PasswordEntry>();
  passwordField_->set_show_peek_icon(true);
  passwordField_->property_placeholder_text() = "Password (optional)";
  setAccessibleName(*passwordField_, "Password (optional)");
  fields->append(*passwordField_);
  authentication_->set_child(*fields);
  append(*authentication_);
  // Both bindings exist even while the expander is closed, so the manager's credentials can be
  // shown in the fields before the user opens it.
  username_ = std::make_unique<EntryTextBinding>(*usernameField_,
                                                 [this](const std::string& text) { proxy_.setUsername(text); });
  password_ = std::make_unique<EntryTextBinding>(*passwordField_,
                                                 [this](const std::string& text) { proxy_.setPassword(text); });
}

void SnifferProxySettingsView::buildPresets() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  for (const Preset& preset : presets) {
    auto* button = Gtk::make_managed<Gtk::Button>(preset.title);
    button->set_use_underline(false);
    button->add_css_class("velmora-finder-mini");
    // Capturing the preset by reference is sound because the array has static storage and outlives
    // the buttons. The handler sets no widget itself: the fields change through bindManager() when
    // the manager's values do.
    connections_.emplace_back(button->signal_clicked().connect(
        [this, &preset] { proxy_.applyPreset(preset.type, presetHost, preset.port); }));
    presetButtons_.push_back(button);
    row->append(*button);
  }
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  auto* caption = makePlainLabel("Quick Presets", {"velmora-finder-caption", "velmora-finder-secondary"});
  caption->set_xalign(0);
  section->append(*caption);
  section->append(*row);
  append(*section);
}

// Connects the manager's values to the controls. The connections go into connections_, the last
// member declared and so the first destroyed, before the text bindings that these handlers use.
void SnifferProxySettingsView::bindManager() {
  connections_.emplace_back(proxy_.isEnabled.bind([this](bool enabled) {
    // The flag must be up around set_active(), which runs the switch's change handler before it
    // returns; without it the value would go straight back to setEnabled().
    showingManager_ = true;
    enableSwitch_->set_active(enabled);
    showingManager_ = false;
  }));
  // This is a separate value from isEnabled, so the badge can read "OFF" while the switch is on.
  connections_.emplace_back(proxy_.isEffective.bind([this](bool effective) {
    statusBadge_->set_text(effective ? "ACTIVE" : "OFF");
    // The two calls mirror each other, so the badge trades one colour class for the other instead
    // of gathering both.
    if (effective) {
      swapStyleClass(*statusBadge_, "velmora-finder-secondary", "velmora-finder-green");
    } else {
      swapStyleClass(*statusBadge_, "velmora-finder-green", "velmora-finder-secondary");
    }
  }));
  connections_.emplace_back(proxy_.proxyType.bind([this](ProxyType type) { showType(type); }));
  // The four text fields do not use showingManager_; their values go through show() of the same
  // binding that reports the user's typing.
  connections_.emplace_back(proxy_.host.bind([this](const std::string& text) { host_->show(text); }));
  connections_.emplace_back(proxy_.portString.bind([this](const std::string& text) { port_->show(text); }));
  connections_.emplace_back(proxy_.username.bind([this](const std::string& text) { username_->show(text); }));
  connections_.emplace_back(proxy_.password.bind([this](const std::string& text) { password_->show(text); }));
}

// Activates the button for the given type, with SOCKS5 standing for anything but http. The group
// releases the other button, and the flag covers the toggles of both, so neither reaches
// setProxyType().
void SnifferProxySettingsView::showType(ProxyType type) {
  showingManager_ = true;
  (type == ProxyType::http ? httpSegment_ : socks5Segment_)->set_active(true);
  showingManager_ = false;
}
