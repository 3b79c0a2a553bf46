#pragma once

#include <functional>
#include <unordered_map>

#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "toolkit/LogoLoader.h"
#include "window/channels/ChannelListStyle.h"
#include "window/channels/ChannelPositionModel.h"

// What both channel lists share: a list view inside `scroller` whose rows
// (`Row`, made with the shared logo loader) exist only near the visible part
// and are recycled as the list scrolls, over the positions of a filter
// result. `bind` and `unbind` run as GTK binds a row to a position and lets
// it go; `boundRows` forgets a row GTK tears down; `made` sees each row as
// it is made. Main loop only; all of them must live as long as the list.
namespace ChannelRowList {

using ItemHandler = std::function<void(const Glib::RefPtr<Gtk::ListItem>&)>;

template <typename Row>
void setUp(Gtk::ScrolledWindow& scroller, Gtk::ListView& list, const Glib::RefPtr<Gtk::SignalListItemFactory>& factory,
           ChannelPositionModel& positions, LogoLoader& loader,
           std::unordered_map<Row*, Glib::RefPtr<Gtk::ListItem>>& boundRows, ItemHandler bind, ItemHandler unbind,
           std::function<void(Row&)> made = {}) {
  ChannelListStyle::install();
  factory->signal_setup().connect([&loader, made = std::move(made)](const Glib::RefPtr<Gtk::ListItem>& item) {
    item->set_activatable(false);
    item->set_selectable(false);
    auto* row = Gtk::make_managed<Row>(loader);
    if (made) made(*row);
    item->set_child(*row);
  });
  factory->signal_bind().connect(std::move(bind));
  factory->signal_unbind().connect(std::move(unbind));
  factory->signal_teardown().connect([&boundRows](const Glib::RefPtr<Gtk::ListItem>& item) {
    boundRows.erase(dynamic_cast<Row*>(item->get_child()));
  });
  list.set_factory(factory);
  list.set_model(Gtk::NoSelection::create(positions.model()));
  list.add_css_class("velmora-channel-list");
  list.set_single_click_activate(false);
  scroller.set_child(list);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
}

}  // namespace ChannelRowList
