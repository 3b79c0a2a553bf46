#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <vector>

#include "platform/Lifetime.h"
#include "platform/ScopedConnection.h"
#include "window/MainWindowState.h"
#include "window/channels/ChannelListPanel.h"

// The sidebar's Network panel: the "Name" toggle and the Play button, the
// optional name field, the stream address field with its clear button, and
// the model's error in red below them, and last the channel list of the
// Network list, shown while that list holds channels. It decides nothing: it shows the
// window's state and the model's loading flag and error, and hands each kind
// of input to one method of the state. Setting a field from the state never
// reads back as the user's input.
//
// The address field's keyboard focus follows the state's
// isStreamAddressFocused, and the user's own focus changes are reported
// back to it.
//
// Main thread only. The state and its model must outlive the view.
class NetworkPanelView final : public Gtk::Box {
 public:
  static constexpr const char* addressPlaceholder = "Supports YouTube, OK, .m3u8 and .m3u";
  static constexpr const char* movieNamePlaceholder = "Movie or Playlist Name (optional)";

  explicit NetworkPanelView(MainWindowState& state);
  ~NetworkPanelView() override;

  Gtk::Button& movieNameToggle() { return *movieNameToggle_; }
  Gtk::Button& playButton() { return *playButton_; }
  Gtk::Revealer& movieNameRevealer() { return *movieNameRevealer_; }
  Gtk::Entry& movieNameField() { return *movieNameField_; }
  Gtk::Entry& addressField() { return *addressField_; }
  Gtk::Button& clearButton() { return *clearButton_; }
  Gtk::Label& errorCaption() { return *errorCaption_; }
  ChannelListPanel& channelListPanel() { return *channelListPanel_; }

 private:
  void buildButtonRow();
  void buildMovieNameField();
  void buildAddressRow();
  void bindState();
  void showMovieName(bool shown);
  void showMovieNameToggleLook();
  void showAddress();
  void restoreAddressCaret(int caret);
  void applyAddressFocus(bool focused);
  bool addressFieldHoldsFocus();

  // Input goes to the state only through this: the view outlives the
  // state by a little while its window is destroyed.
  template <typename Action>
  void toState(Action action) {
    if (stateAlive_) action(state_);
  }

  MainWindowState& state_;
  Lifetime::Token stateAlive_;
  Gtk::Button* movieNameToggle_ = nullptr;
  Gtk::Image* chevron_ = nullptr;
  Gtk::Button* playButton_ = nullptr;
  Gtk::Revealer* movieNameRevealer_ = nullptr;
  Gtk::Entry* movieNameField_ = nullptr;
  Gtk::Entry* addressField_ = nullptr;
  Gtk::Button* clearButton_ = nullptr;
  Gtk::Label* errorCaption_ = nullptr;
  ChannelListPanel* channelListPanel_ = nullptr;
  // While the view sets a field from the state: the field's change is not
  // the user's.
  bool applyingState_ = false;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
