/*
 * Ties the port's filter to a recycling list view. A new result only resets the count in the
 * position model; the list view then asks for rows, and bindRow looks up each row's entry by its
 * position in the current result. boundRows_ records which rows hold an entry, so that a change of
 * the current or saved state can be written to them without rebinding.
 */
#include "window/ChannelListView.h"

#include "window/ChannelListStyle.h"
#include "window/ChannelListTexts.h"

ChannelListView::ChannelListView(ChannelListPort& port, LogoLoader& loader)
    : port_(port), loader_(loader), factory_(Gtk::SignalListItemFactory::create()) {
  ChannelListStyle::install();
  factory_->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The list item takes neither activation nor selection; playing and saving go through the
    // handlers bindRow gives the row.
    item->set_activatable(false);
    item->set_selectable(false);
    item->set_child(*Gtk::make_managed<IPTVChannelRow>(loader_));
  });
  factory_->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); });
  factory_->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { unbindRow(item); });
  factory_->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The set holds bare pointers, so a row must leave it before its widget goes, or
    // updateRowStates would follow a dangling one.
    boundRows_.erase(dynamic_cast<IPTVChannelRow*>(item->get_child()));
  });
  list_.set_factory(factory_);
  list_.set_model(Gtk::NoSelection::create(positions_.model()));
  list_.add_css_class("velmora-channel-list");
  list_.set_single_click_activate(false);
  set_child(list_);
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(false);
  set_vexpand(true);

  resultChanged_ = port_.channelFilter().result.bind(
      [this](const ChannelListFilter::Result& result) { positions_.reset(static_cast<unsigned>(result.shownCount())); });
  rowStatesChanged_ = port_.signalRowStatesChanged().connect([this] { updateRowStates(); });
}

ChannelListView::~ChannelListView() {
  resultChanged_ = {};
  rowStatesChanged_ = {};
  // The rows go now, while everything their unbinding touches is still here.
  list_.set_model(nullptr);
  list_.set_factory(nullptr);
  boundRows_.clear();
}

void ChannelListView::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<IPTVChannelRow*>(item->get_child());
  if (!row) return;
  const ChannelListFilter::Result& result = port_.channelFilter().result.get();
  const guint position = item->get_position();
  // With 5 entries shown, positions 0 to 4 bind; 5 or more leaves the row blank and does not add
  // it to boundRows_.
  if (position >= result.shownCount()) {
    row->unbind();
    return;
  }
  const PlaylistEntry& entry = result.shownEntry(position);
  // Both handlers copy the entry: the reference points into the current result, which may have
  // been replaced by the time of a click.
  row->bind({.entry = entry,
             .countryName = ChannelListTexts::entryCountryName(entry.countryCode),
             .isCurrent = port_.isCurrent(entry.url),
             .isSaved = port_.isSaved(entry.url),
             .onPlay = [this, entry] { port_.play(entry); },
             .onSave = [this, entry] { port_.save(entry); }});
  boundRows_.insert(row);
}

void ChannelListView::unbindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<IPTVChannelRow*>(item->get_child());
  if (!row) return;
  boundRows_.erase(row);
  row->unbind();
}

// Rows not bound now need nothing here, since bindRow reads both states afresh.
void ChannelListView::updateRowStates() {
  for (IPTVChannelRow* row : boundRows_)
    if (const PlaylistEntry* entry = row->entry()) row->setStates(port_.isCurrent(entry->url), port_.isSaved(entry->url));
}
