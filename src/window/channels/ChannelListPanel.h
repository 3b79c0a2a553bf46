#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "platform/ScopedConnection.h"
#include "window/channels/ChannelFilterMenuButton.h"
#include "window/channels/ChannelListPort.h"
#include "window/channels/ChannelListView.h"
#include "toolkit/EntryTextBinding.h"

// The channel list panel: a divider, the "Search channels" field, the
// country and category menus side by side, the header with its count, and
// the list. It is hidden while the list is empty; the search text and the
// selections live in the port's filter, so they outlast a hidden panel and
// a new list. Main loop only; the port outlives the panel.
class ChannelListPanel : public Gtk::Box {
public:
  explicit ChannelListPanel(ChannelListPort& port, LogoLoader& loader = LogoLoader::shared());

  Gtk::Entry& searchField() { return search_; }
  ChannelFilterMenuButton& countryMenu() { return countryMenu_; }
  ChannelFilterMenuButton& categoryMenu() { return categoryMenu_; }
  const Gtk::Label& header() const { return header_; }
  ChannelListView& list() { return list_; }

private:
  void showResult(const ChannelListFilter::Result& result);

  ChannelListFilter& filter_;
  Gtk::Separator divider_{Gtk::Orientation::HORIZONTAL};
  Gtk::Entry search_;
  Gtk::Box filterRow_{Gtk::Orientation::HORIZONTAL, 7};
  ChannelFilterMenuButton countryMenu_;
  ChannelFilterMenuButton categoryMenu_;
  Gtk::Label header_;
  ChannelListView list_;
  EntryTextBinding searchBinding_;
  ScopedConnection resultChanged_;
  ScopedConnection searchTextChanged_;
  ScopedConnection countryChanged_;
  ScopedConnection categoryChanged_;
};
