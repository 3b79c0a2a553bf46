#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "platform/ScopedConnection.h"
#include "toolkit/LogoLoader.h"
#include "toolkit/PlainPopoverMenu.h"
#include "window/channels/ChannelListPort.h"
#include "window/channels/ChannelPositionModel.h"
#include "window/channels/IPTVChannelRow.h"

// The IPTV channel list: a scrolled list view with one IPTVChannelRow per
// shown entry of the port's filter, made only for rows near the visible
// part and recycled as the list scrolls. A new filter result resizes the
// model and rebinds the rows on hand to their positions' new entries, all
// at once: a row lays nothing out when bound. A change of the playing
// address or the saved links updates the bound rows in place. The list has
// one context menu ("Play", "Save to Local M3U"), made on its first use and
// pointed at the row it opens on. Main loop only; the port outlives the view.
class ChannelListView : public Gtk::ScrolledWindow {
public:
  explicit ChannelListView(ChannelListPort& port, LogoLoader& loader = LogoLoader::shared());
  ~ChannelListView() override;

  Gtk::ListView& listView() { return list_; }
  const ChannelPositionModel& positions() const { return positions_; }
  // The rows bound to an entry now, with their list items.
  const std::unordered_map<IPTVChannelRow*, Glib::RefPtr<Gtk::ListItem>>& boundRows() const { return boundRows_; }
  // The context menu, once a row has opened it: its items are "Play" and
  // the save action.
  PlainPopoverMenu* contextMenu() { return menu_.get(); }
  static constexpr std::size_t menuPlayItem = 0;
  static constexpr std::size_t menuSaveItem = 1;

private:
  void showResult(const ChannelListFilter::Result& result);
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void unbindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void updateRowStates();
  void openContextMenu(IPTVChannelRow& row, double x, double y);
  // The menu's save item for an entry saved or not.
  void showSaved(bool isSaved);

  ChannelListPort& port_;
  LogoLoader& loader_;
  ChannelPositionModel positions_;
  std::unordered_map<IPTVChannelRow*, Glib::RefPtr<Gtk::ListItem>> boundRows_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  Gtk::ListView list_;
  std::unique_ptr<PlainPopoverMenu> menu_;
  // The entry the menu acts on, from the row it last opened on.
  std::optional<PlaylistEntry> menuEntry_;
  ScopedConnection resultChanged_;
  ScopedConnection rowStatesChanged_;
};
