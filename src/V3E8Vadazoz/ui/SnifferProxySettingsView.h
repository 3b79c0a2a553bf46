#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include "V3E8Vadazoz/engine/SnifferProxyManager.h"
#include "platform/ScopedConnection.h"
#include "toolkit/EntryTextBinding.h"

// The proxy's settings in the toolbar's popover: the switch, the protocol,
// server and port, the credentials behind a disclosure, and three presets.
// Every edit goes straight to the proxy manager, which stores and applies
// it; nothing is checked or disabled here. Values the manager sets are only
// shown, never handed back: an echo would store the settings and reload
// every page at each opening, and the password (read from the keyring by the
// manager and written only there) must never be assigned but by the user's
// typing. The status badge follows whether a proxy is really in use, the
// switch the setting. Main thread only; the manager must outlive the view.
class SnifferProxySettingsView final : public Gtk::Box {
public:
  static constexpr int width = 350;
  static constexpr const char* hostPlaceholder = "e.g. 127.0.0.1 or proxy.example.com";
  static constexpr const char* note =
      "Routes all browser traffic and media streams through the proxy to unblock restricted websites. "
      "Only this player is affected; this computer remains on its normal internet.";

  explicit SnifferProxySettingsView(SnifferProxyManager& proxy);

  Gtk::Label& statusBadge() { return *statusBadge_; }
  Gtk::Switch& enableSwitch() { return *enableSwitch_; }
  Gtk::ToggleButton& socks5Segment() { return *socks5Segment_; }
  Gtk::ToggleButton& httpSegment() { return *httpSegment_; }
  Gtk::Entry& hostField() { return *hostField_; }
  Gtk::Entry& portField() { return *portField_; }
  Gtk::Expander& authentication() { return *authentication_; }
  Gtk::Entry& usernameField() { return *usernameField_; }
  Gtk::PasswordEntry& passwordField() { return *passwordField_; }
  // "SOCKS5 (1080)", "Tor (9050)", "HTTP (8080)", in that order.
  Gtk::Button& presetButton(std::size_t index) { return *presetButtons_.at(index); }
  Gtk::Label& noteLabel() { return *noteLabel_; }

private:
  void buildHeader();
  void buildSwitch();
  void buildProtocol();
  void buildServer();
  void buildAuthentication();
  void buildPresets();
  void bindManager();
  void showType(SnifferProxyManager::ProxyType type);

  SnifferProxyManager& proxy_;
  Gtk::Label* statusBadge_ = nullptr;
  Gtk::Switch* enableSwitch_ = nullptr;
  Gtk::ToggleButton* socks5Segment_ = nullptr;
  Gtk::ToggleButton* httpSegment_ = nullptr;
  Gtk::Entry* hostField_ = nullptr;
  Gtk::Entry* portField_ = nullptr;
  Gtk::Expander* authentication_ = nullptr;
  Gtk::Entry* usernameField_ = nullptr;
  Gtk::PasswordEntry* passwordField_ = nullptr;
  std::vector<Gtk::Button*> presetButtons_;
  Gtk::Label* noteLabel_ = nullptr;
  std::unique_ptr<EntryTextBinding> host_;
  std::unique_ptr<EntryTextBinding> port_;
  std::unique_ptr<EntryTextBinding> username_;
  std::unique_ptr<EntryTextBinding> password_;
  // While a control is set from the manager: its change is not the user's.
  bool showingManager_ = false;
  std::vector<ScopedConnection> connections_;
};
