#pragma once

#include <unordered_map>
#include <vector>

#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "toolkit/LogoLoader.h"
#include "window/channels/ChannelListPort.h"
#include "window/channels/ChannelPositionModel.h"
#include "window/channels/IPTVChannelRow.h"

// The IPTV channel list: a scrolled list view with one IPTVChannelRow per
// shown entry of the port's filter, made only for rows near the visible
// part and recycled as the list scrolls. A new filter result resizes the
// model and rebinds the rows on hand to their positions' new entries: those
// on screen at once, the few hundred GTK keeps beyond the screen a handful
// per main-loop turn, hidden until then, so a keystroke costs the rows on
// screen and not all of them. A change of the playing address or the saved
// links updates the bound rows in place. Main loop only; the port outlives
// the view.
class ChannelListView : public Gtk::ScrolledWindow {
public:
  explicit ChannelListView(ChannelListPort& port, LogoLoader& loader = LogoLoader::shared(),
                           Scheduler& scheduler = Scheduler::main());
  ~ChannelListView() override;

  Gtk::ListView& listView() { return list_; }
  const ChannelPositionModel& positions() const { return positions_; }
  // Whether rows of an earlier result still wait to be rebound.
  bool isRebinding() const { return !rowsToRebind_.empty(); }
  // The rows bound to an entry now, with their list items.
  const std::unordered_map<IPTVChannelRow*, Glib::RefPtr<Gtk::ListItem>>& boundRows() const { return boundRows_; }

private:
  void showResult(const ChannelListFilter::Result& result);
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void unbindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void updateRowStates();
  static bool isOnScreen(IPTVChannelRow& row);
  void rebindSomeRows();

  ChannelListPort& port_;
  LogoLoader& loader_;
  Scheduler& scheduler_;
  std::vector<Glib::RefPtr<Gtk::ListItem>> rowsToRebind_;
  // Renewed by every result, so a later turn never rebinds for an older one.
  Lifetime rebindLifetime_;
  ChannelPositionModel positions_;
  std::unordered_map<IPTVChannelRow*, Glib::RefPtr<Gtk::ListItem>> boundRows_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  Gtk::ListView list_;
  ScopedConnection resultChanged_;
  ScopedConnection rowStatesChanged_;
};
