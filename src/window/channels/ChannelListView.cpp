/*
 * Keeps recycled channel rows in step with the port's filter result. The model carries positions
 * only, so binding a row looks its entry up in the current result, and boundRows_ records which
 * rows to refresh when the result or the playing and saved states change. Play and save, from a
 * row or from the context menu, go back to the port.
 */
#include "window/channels/ChannelListView.h"

#include <vector>

#include <gdkmm/rectangle.h>

#include "window/channels/ChannelListTexts.h"
#include "window/channels/ChannelRowList.h"

ChannelListView::ChannelListView(ChannelListPort& port, LogoLoader& loader)
    : port_(port), loader_(loader), factory_(Gtk::SignalListItemFactory::create()) {
  ChannelRowList::setUp<IPTVChannelRow>(
      *this, list_, factory_, positions_, loader_, boundRows_,
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); },
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { unbindRow(item); },
      [this](IPTVChannelRow& row) {
        row.signalContextMenu().connect([this, &row](double x, double y) { openContextMenu(row, x, y); });
      });

  resultChanged_ =
      port_.channelFilter().result.bind([this](const ChannelListFilter::Result& result) { showResult(result); });
  rowStatesChanged_ = port_.signalRowStatesChanged().connect([this] { updateRowStates(); });
}

ChannelListView::~ChannelListView() {
  // The port's signals are cut first, so none calls into a view being taken apart. The menu was
  // attached with set_parent, so it has to be unparented by hand before its parent is finalised.
  resultChanged_ = {};
  rowStatesChanged_ = {};
  if (menu_) menu_->unparent();
  // The rows go now, while everything their unbinding touches is still here.
  list_.set_model(nullptr);
  list_.set_factory(nullptr);
  boundRows_.clear();
}

void ChannelListView::showResult(const ChannelListFilter::Result& result) {
  if (menu_) menu_->popdown();
  // Rows past the new end go with the resize; those before it show other
  // entries now.
  positions_.resize(static_cast<unsigned>(result.shownCount()));
  // bindRow inserts into and erases from boundRows_, so the items are copied out first rather than
  // rebound while iterating over the map.
  std::vector<Glib::RefPtr<Gtk::ListItem>> items;
  items.reserve(boundRows_.size());
  for (const auto& [row, item] : boundRows_) items.push_back(item);
  for (const Glib::RefPtr<Gtk::ListItem>& item : items) bindRow(item);
}

void ChannelListView::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<IPTVChannelRow*>(item->get_child());
  if (!row) return;
  const ChannelListFilter::Result& result = port_.channelFilter().result.get();
  const guint position = item->get_position();
  // Guards the lookup below. It also catches an item without a position, for which GTK reports the
  // largest guint.
  if (position >= result.shownCount()) {
    boundRows_.erase(row);
    row->unbind();
    return;
  }
  // The two actions capture their own copy of the entry, because playing or saving may change the
  // list this reference points into.
  const PlaylistEntry& entry = result.shownEntry(position);
  row->bind({.entry = entry,
             .countryName = ChannelListTexts::entryCountryName(entry.countryCode),
             .isCurrent = port_.isCurrent(entry.url),
             .isSaved = port_.isSaved(entry.url),
             .onPlay = [this, entry] { port_.play(entry); },
             .onSave = [this, entry] { port_.save(entry); }});
  boundRows_.insert_or_assign(row, item);
}

void ChannelListView::unbindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<IPTVChannelRow*>(item->get_child());
  if (!row) return;
  boundRows_.erase(row);
  row->unbind();
}

void ChannelListView::updateRowStates() {
  for (const auto& [row, item] : boundRows_)
    if (const PlaylistEntry* entry = row->entry()) row->setStates(port_.isCurrent(entry->url), port_.isSaved(entry->url));
  // menuEntry_ is set only after the menu has been made, so showSaved can rely on menu_ here. This
  // keeps the save item right while the menu is open.
  if (menuEntry_) showSaved(port_.isSaved(menuEntry_->url));
}

void ChannelListView::showSaved(bool isSaved) {
  menu_->setItemIcon(menuSaveItem, IPTVChannelRow::saveIconName(isSaved));
  menu_->setItemText(menuSaveItem, IPTVChannelRow::saveItemText(isSaved));
}

void ChannelListView::openContextMenu(IPTVChannelRow& row, double x, double y) {
  if (!row.entry()) return;
  // The order of the addItem calls must match menuPlayItem and menuSaveItem, since showSaved
  // addresses the save item by its index. The handlers read menuEntry_ when chosen, so one menu
  // serves all rows.
  if (!menu_) {
    menu_ = std::make_unique<PlainPopoverMenu>();
    menu_->addItem("media-playback-start-symbolic", "Play", [this] {
      if (menuEntry_) port_.play(*menuEntry_);
    });
    menu_->addItem(IPTVChannelRow::saveIconName(false), IPTVChannelRow::saveItemText(false), [this] {
      if (menuEntry_) port_.save(*menuEntry_);
    });
    menu_->set_parent(*this);
  }
  // A copy, because the row may be recycled for another entry while the menu is open.
  menuEntry_ = *row.entry();
  showSaved(row.isSaved());
  // The click comes in the row's coordinates, but the menu's parent is the view, so the point is
  // translated before the menu is pointed at it.
  double listX = x, listY = y;
  row.translate_coordinates(*this, x, y, listX, listY);
  menu_->set_pointing_to(Gdk::Rectangle(static_cast<int>(listX), static_cast<int>(listY), 1, 1));
  menu_->popup();
}
