/*
 * Keeps recycled row widgets in step with the state's filter result and the playing address. The
 * position model is given only a count, and bindRow looks up the entry for an item's position in
 * the current result, so one row can show different entries over time. boundRows_ records the rows
 * that show an entry now, and both refresh paths walk it: showResult rebinds those rows,
 * updateCurrentRows changes only their playing mark.
 */
#include "window/localm3u/LocalM3UListView.h"

#include "window/channels/ChannelRowList.h"
#include "window/localm3u/LocalM3UTexts.h"

LocalM3UListView::LocalM3UListView(MainWindowState& state, LogoLoader& loader)
    : state_(state), stateAlive_(state.lifetimeToken()), loader_(loader),
      factory_(Gtk::SignalListItemFactory::create()) {
  ChannelRowList::setUp<LocalM3UChannelRow>(
      *this, list_, factory_, positions_, loader_, boundRows_,
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); },
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { unbindRow(item); });

  resultChanged_ = state_.localM3UFilter().result.bind([this](const ChannelListFilter::Result&) { showResult(); });
  currentChanged_ = state_.model.currentURL.bind([this](const std::optional<Url>&) { updateCurrentRows(); });
}

LocalM3UListView::~LocalM3UListView() {
  // The subscriptions end first, so no result or address change can reach the view while its rows
  // are being taken down.
  resultChanged_ = {};
  currentChanged_ = {};
  // The rows go now, while everything their unbinding touches is still here.
  list_.set_model(nullptr);
  list_.set_factory(nullptr);
  boundRows_.clear();
}

void LocalM3UListView::showResult() {
  positions_.resize(static_cast<unsigned>(state_.localM3UFilter().result->shownCount()));
  // The rows kept before the new end show other entries now. A saved list
  // is the user's own and short, so all of them are rebound at once.
  std::vector<Glib::RefPtr<Gtk::ListItem>> items;
  items.reserve(boundRows_.size());
  // Copied out first because bindRow erases from or inserts into boundRows_, which must not happen
  // during a walk over the map itself.
  for (const auto& [row, item] : boundRows_) items.push_back(item);
  for (const auto& item : items) bindRow(item);
}

void LocalM3UListView::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<LocalM3UChannelRow*>(item->get_child());
  if (!row) return;
  const ChannelListFilter::Result& result = state_.localM3UFilter().result.get();
  const guint position = item->get_position();
  // With three shown entries, positions 0 to 2 are valid; an item at 3 or beyond is emptied
  // instead of reading past the result. GTK's invalid position, the largest guint, ends up here
  // too.
  if (position >= result.shownCount()) {
    boundRows_.erase(row);
    row->unbind();
    return;
  }
  const PlaylistEntry& entry = result.shownEntry(position);
  // Each action captures its own copy of the entry, so a click acts on what the row was bound to,
  // even if the result has been replaced since.
  row->bind({.entry = entry,
             .isCurrent = state_.isCurrentAddress(entry.url),
             .metadata = LocalM3UTexts::playlistEntryMetadata(entry),
             .onPlay = [this, entry] { toState([&](MainWindowState& state) { state.playLocalEntry(entry); }); },
             .onEdit = [this, entry] { toState([&](MainWindowState& state) { state.requestEditLocalEntry(entry); }); },
             .onDelete =
                 [this, entry] { toState([&](MainWindowState& state) { state.requestDeleteLocalEntry(entry); }); }});
  boundRows_.insert_or_assign(row, item);
}

void LocalM3UListView::unbindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<LocalM3UChannelRow*>(item->get_child());
  if (!row) return;
  boundRows_.erase(row);
  row->unbind();
}

void LocalM3UListView::updateCurrentRows() {
  for (const auto& [row, item] : boundRows_)
    if (const PlaylistEntry* entry = row->entry()) row->setCurrent(state_.isCurrentAddress(entry->url));
}
