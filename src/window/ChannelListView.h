#pragma once

#include <unordered_set>

#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "platform/ScopedConnection.h"
#include "toolkit/LogoLoader.h"
#include "window/ChannelListPort.h"
#include "window/ChannelPositionModel.h"
#include "window/IPTVChannelRow.h"

// The IPTV channel list: a scrolled list view with one IPTVChannelRow per
// shown entry of the port's filter, made only for rows near the visible
// part and recycled as the list scrolls. A new filter result replaces all
// rows at once; a change of the playing address or the saved links updates
// the bound rows in place. Main loop only; the port outlives the view.
class ChannelListView : public Gtk::ScrolledWindow {
public:
  explicit ChannelListView(ChannelListPort& port, LogoLoader& loader = LogoLoader::shared());
  ~ChannelListView() override;

  Gtk::ListView& listView() { return list_; }
  const ChannelPositionModel& positions() const { return positions_; }
  // The rows bound to an entry now, for tests and for state updates.
  const std::unordered_set<IPTVChannelRow*>& boundRows() const { return boundRows_; }

private:
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void unbindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void updateRowStates();

  ChannelListPort& port_;
  LogoLoader& loader_;
  ChannelPositionModel positions_;
  std::unordered_set<IPTVChannelRow*> boundRows_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  Gtk::ListView list_;
  ScopedConnection resultChanged_;
  ScopedConnection rowStatesChanged_;
};
