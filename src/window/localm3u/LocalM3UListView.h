#pragma once

#include <unordered_map>

#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "platform/ScopedConnection.h"
#include "toolkit/LogoLoader.h"
#include "window/MainWindowState.h"
#include "window/channels/ChannelPositionModel.h"
#include "window/localm3u/LocalM3UChannelRow.h"

// The saved links' rows: a scrolled list view with one LocalM3UChannelRow per
// entry the state's saved-link filter shows, made only for rows near the
// visible part and recycled as the list scrolls. A new result rebinds the
// rows on hand; a change of the playing address updates them in place. A
// row's play, edit and delete go to the state. Main loop only; the state
// outlives the view.
class LocalM3UListView : public Gtk::ScrolledWindow {
public:
  explicit LocalM3UListView(MainWindowState& state, LogoLoader& loader = LogoLoader::shared());
  ~LocalM3UListView() override;

  Gtk::ListView& listView() { return list_; }
  // The rows bound to an entry now.
  const std::unordered_map<LocalM3UChannelRow*, Glib::RefPtr<Gtk::ListItem>>& boundRows() const { return boundRows_; }

private:
  void showResult();
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void unbindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void updateCurrentRows();

  // Row actions reach the state only through this: the rows may outlive it
  // by a little while the window is destroyed.
  template <typename Action>
  void toState(Action action) {
    if (stateAlive_) action(state_);
  }

  MainWindowState& state_;
  Lifetime::Token stateAlive_;
  LogoLoader& loader_;
  ChannelPositionModel positions_;
  std::unordered_map<LocalM3UChannelRow*, Glib::RefPtr<Gtk::ListItem>> boundRows_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  Gtk::ListView list_;
  ScopedConnection resultChanged_;
  ScopedConnection currentChanged_;
};
