#include "window/channels/ChannelListView.h"

#include "window/channels/ChannelListTexts.h"
#include "window/channels/ChannelRowList.h"

namespace {
// Rows rebound per main-loop turn once those on screen are done.
constexpr std::size_t rowsPerTurn = 24;
}  // namespace

ChannelListView::ChannelListView(ChannelListPort& port, LogoLoader& loader, Scheduler& scheduler)
    : port_(port), loader_(loader), scheduler_(scheduler), factory_(Gtk::SignalListItemFactory::create()) {
  ChannelRowList::setUp<IPTVChannelRow>(
      *this, list_, factory_, positions_, loader_, boundRows_,
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); },
      [this](const Glib::RefPtr<Gtk::ListItem>& item) { unbindRow(item); });

  resultChanged_ =
      port_.channelFilter().result.bind([this](const ChannelListFilter::Result& result) { showResult(result); });
  rowStatesChanged_ = port_.signalRowStatesChanged().connect([this] { updateRowStates(); });
}

ChannelListView::~ChannelListView() {
  rebindLifetime_.end();
  rowsToRebind_.clear();
  resultChanged_ = {};
  rowStatesChanged_ = {};
  // The rows go now, while everything their unbinding touches is still here.
  list_.set_model(nullptr);
  list_.set_factory(nullptr);
  boundRows_.clear();
}

void ChannelListView::showResult(const ChannelListFilter::Result& result) {
  // Rows past the new end go with the resize; those before it show other
  // entries now.
  positions_.resize(static_cast<unsigned>(result.shownCount()));
  rebindLifetime_.renew();
  std::vector<Glib::RefPtr<Gtk::ListItem>> onScreen;
  rowsToRebind_.clear();
  for (const auto& [row, item] : boundRows_) {
    if (isOnScreen(*row)) {
      onScreen.push_back(item);
    } else {
      // Never seen with an entry that is no longer its own.
      row->set_opacity(0);
      rowsToRebind_.push_back(item);
    }
  }
  for (const Glib::RefPtr<Gtk::ListItem>& item : onScreen) bindRow(item);
  if (!rowsToRebind_.empty()) {
    scheduler_.post([this, token = rebindLifetime_.token()] {
      if (token) rebindSomeRows();
    });
  }
}

bool ChannelListView::isOnScreen(IPTVChannelRow& row) {
  // GTK maps only the rows it shows; the others wait, laid out or not.
  return row.get_mapped();
}

void ChannelListView::rebindSomeRows() {
  // GTK may have bound, moved or dropped these rows meanwhile; bindRow reads
  // each one's position as it is now, and skips items without a row.
  for (std::size_t done = 0; done < rowsPerTurn && !rowsToRebind_.empty(); ++done) {
    const Glib::RefPtr<Gtk::ListItem> item = std::move(rowsToRebind_.back());
    rowsToRebind_.pop_back();
    bindRow(item);
  }
  if (rowsToRebind_.empty()) return;
  scheduler_.post([this, token = rebindLifetime_.token()] {
    if (token) rebindSomeRows();
  });
}

void ChannelListView::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<IPTVChannelRow*>(item->get_child());
  if (!row) return;
  const ChannelListFilter::Result& result = port_.channelFilter().result.get();
  const guint position = item->get_position();
  row->set_opacity(1);
  if (position >= result.shownCount()) {
    boundRows_.erase(row);
    row->unbind();
    return;
  }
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
}
