/*
 * Shows one monitor's streams under a header that collapses the list, picks and opens the save
 * folder, switches sniffing and clears the streams. Stream changes pass through streamsChanged()
 * to showRows(), which decides how many rows there are; showRow() then fills a row by position
 * from the monitor, the download jobs and the saved addresses. Job and link changes alter no
 * count, so they show the present count again to have the rows refilled. Connections to the
 * monitor are kept apart from those to the services, so that setMonitor() replaces only the
 * former.
 */
#include "V3E8Vadazoz/ui/SnifferDetectedStreamsView.h"

#include <utility>

#include <gdkmm/clipboard.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "V3E8Vadazoz/ui/SnifferControlsStyle.h"
#include "V3E8Vadazoz/ui/SnifferWidgets.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "toolkit/AccessibleName.h"

namespace {

constexpr int pairSymbolSize = 9;

// A pair button is drawn in the accent colour, on an accent tint, while it
// matches the pane's state; secondary on a grey tint otherwise.
void highlight(Gtk::Image& symbol, bool matches) {
  // The symbol is the button's direct child, so its parent is the button that carries the tint.
  Gtk::Widget* button = symbol.get_parent();
  if (matches) {
    swapStyleClass(symbol, "velmora-finder-secondary", "velmora-finder-accent");
    button->add_css_class("velmora-finder-highlighted");
  } else {
    swapStyleClass(symbol, "velmora-finder-accent", "velmora-finder-secondary");
    button->remove_css_class("velmora-finder-highlighted");
  }
}

}  // namespace

SnifferDetectedStreamsView::SnifferDetectedStreamsView(SnifferNetworkMonitor& monitor, Services services,
                                                       OpenStream onOpenStream)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10),
      monitor_(&monitor),
      services_(services),
      onOpenStream_(std::move(onOpenStream)),
      alert_(services.scheduler) {
  // The header and the content are built before anything is connected, because the handlers use
  // the row list, the labels and the tooltips without checking for null.
  SnifferControlsStyle::install();
  add_css_class("velmora-finder-streams");
  set_margin_start(12);
  set_margin_end(12);
  alert_.setModalGuard(&services_.modalGuard);
  buildHeader();
  buildContent();

  // Passes the row list's own count, not the monitor's: while rows are still being added frame by
  // frame, a download's progress must not bring in all the rest at once.
  connections_.emplace_back(services_.downloads.jobs.signalChanged().connect(
      [this](const auto&, const auto&) { rows_->showCount(rows_->count()); }));
  connections_.emplace_back(
      services_.localM3UStore.entries.bind([this](const std::vector<PlaylistEntry>&) { savedLinksChanged(); }));
  connections_.emplace_back(services_.downloads.saveFolder.bind([this](const std::filesystem::path& folder) {
    saveFolderTooltip_->set(folder.string());
    openFolderTooltip_->set(folder.string());
  }));
  connections_.emplace_back(services_.downloads.errorMessage.signalChanged().connect(
      [this](const auto&, const auto&) { showError(); }));
  // An error published before the pane was in a window shows once it is.
  connections_.emplace_back(signal_map().connect([this] { showError(); }));
  // Fills the list through streamsChanged(), so it too needs the finished widgets.
  connectMonitor();
  // setExpanded() applies margins, icons and tooltips even when the flag does not change, so this
  // call gives the view its first layout.
  setExpanded(true);
}

// The lifetime ends first, so a scroll still waiting in the scheduler or a late answer from the
// alert finds its token dead and leaves the view alone. growth_ is zero when no tick callback is
// installed.
SnifferDetectedStreamsView::~SnifferDetectedStreamsView() {
  lifetime_.end();
  if (growth_ != 0) remove_tick_callback(growth_);
  alert_.dismiss();
}

Gtk::Button* SnifferDetectedStreamsView::headerButton(const char* label) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_use_underline(false);
  button->add_css_class("velmora-finder-mini");
  button->set_valign(Gtk::Align::CENTER);
  return button;
}

void SnifferDetectedStreamsView::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);

  auto* pair = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
  pair->add_css_class("velmora-finder-pair");
  pair->set_valign(Gtk::Align::CENTER);
  // Makes one button of the pair and hands its image out through symbol, because highlight() later
  // recolours the image and reaches the button from it.
  const auto pairButton = [&](const char* iconName, const char* tooltip, Gtk::Image*& symbol) {
    auto* button = makeSymbolButton(iconName, pairSymbolSize, {"velmora-finder-secondary"});
    symbol = dynamic_cast<Gtk::Image*>(button->get_child());
    button->add_css_class("velmora-finder-pair-button");
    button->set_tooltip_text(tooltip);
    setAccessibleName(*button, tooltip);
    pair->append(*button);
    return button;
  };
  collapse_ = pairButton("list-remove-symbolic", "Collapse Detected Streams (-)", collapseSymbol_);
  expand_ = pairButton("list-add-symbolic", "Expand Detected Streams (+)", expandSymbol_);
  // These two set a fixed state, so clicking the one that already matches changes nothing; the
  // title button below toggles.
  connections_.emplace_back(collapse_->signal_clicked().connect([this] { setExpanded(false); }));
  connections_.emplace_back(expand_->signal_clicked().connect([this] { setExpanded(true); }));
  header->append(*pair);

  titleButton_ = Gtk::make_managed<Gtk::Button>();
  titleButton_->add_css_class("flat");
  auto* titleContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  chevron_ = makeSymbol("pan-down-symbolic", 10, {"velmora-finder-secondary"});
  titleContent->append(*chevron_);
  auto* titleLabel = makePlainLabel(title, {"velmora-finder-headline"});
  titleContent->append(*titleLabel);
  count_ = makePlainLabel("0", {"velmora-finder-secondary"});
  titleContent->append(*count_);
  titleButton_->set_child(*titleContent);
  nameByLabel(*titleButton_, *titleLabel);
  titleTooltip_.emplace(*titleButton_);
  connections_.emplace_back(titleButton_->signal_clicked().connect([this] { setExpanded(!expanded_); }));
  header->append(*titleButton_);

  // An empty box that takes the free width and so pushes the folder, sniffing and clear controls
  // to the far end.
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  header->append(*space);

  saveFolder_ = headerButton("Save Folder");
  saveFolderTooltip_.emplace(*saveFolder_);
  connections_.emplace_back(saveFolder_->signal_clicked().connect(
      [this] { services_.downloads.chooseSaveFolder(services_.fileChooser); }));
  header->append(*saveFolder_);
  openFolder_ = headerButton("Open Folder");
  openFolderTooltip_.emplace(*openFolder_);
  connections_.emplace_back(openFolder_->signal_clicked().connect([this] { openSaveFolder(); }));
  header->append(*openFolder_);

  auto* sniffingBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* sniffingLabel = makePlainLabel("Sniffing");
  sniffingBox->append(*sniffingLabel);
  sniffing_ = Gtk::make_managed<Gtk::Switch>();
  sniffing_->add_css_class("velmora-finder-mini");
  sniffing_->set_valign(Gtk::Align::CENTER);
  nameByLabel(*sniffing_, *sniffingLabel);
  // Runs for changes made in code as well as by the user; settingSwitch_ tells them apart.
  // monitor_ is read when the change comes, so after setMonitor() the switch acts on the new
  // monitor without being connected again.
  connections_.emplace_back(sniffing_->property_active().signal_changed().connect([this] {
    if (!settingSwitch_) monitor_->isSniffing.set(sniffing_->get_active());
  }));
  sniffingBox->append(*sniffing_);
  header->append(*sniffingBox);

  clear_ = headerButton("Clear");
  connections_.emplace_back(clear_->signal_clicked().connect([this] { monitor_->removeAllStreams(); }));
  header->append(*clear_);
  append(*header);
}

void SnifferDetectedStreamsView::buildContent() {
  content_ = Gtk::make_managed<Gtk::Stack>();
  content_->set_vexpand(true);

  auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  empty->set_valign(Gtk::Align::CENTER);
  empty->set_halign(Gtk::Align::CENTER);
  empty->append(*makeSymbol("network-workgroup-symbolic", 20, {"velmora-finder-secondary"}));
  empty->append(*makePlainLabel(emptyTitle, {"velmora-finder-medium"}));
  empty->append(*makePlainLabel(emptyDetail, {"velmora-finder-caption2", "velmora-finder-secondary"}));
  content_->add(*empty, "empty");

  // The first function makes a row, the second fills it. The callbacks name no stream of their
  // own: the row passes in the one it shows when clicked, which lets one row serve many entries.
  rows_ = std::make_unique<SnifferRowList<SnifferDetectedStreamRow>>(
      [this] {
        SnifferDetectedStreamRow::Actions actions{
            .save = [this](const DetectedStream& stream) {
              services_.localM3UStore.save(stream.url, stream.displayName);
            },
            .openSaved = [this](const DetectedStream&) {
              services_.notifications.post(NotificationName::openLocalM3UTab);
            },
            .copy = [this](const DetectedStream& stream) { get_clipboard()->set_text(stream.url.absoluteString()); },
            .download = [this](const DetectedStream& stream) {
              services_.downloads.start(stream.url, stream.displayName);
            },
            .stop = [this](const DetectedStream& stream) { services_.downloads.cancel(stream.url); },
            .openFolder = [this](const DetectedStream& stream) {
              services_.downloads.openDownloadedFileLocation(stream.url);
            },
            .openInPlayer = [this](const DetectedStream& stream) {
              if (onOpenStream_) onOpenStream_(stream.url, stream.displayName);
            }};
        return Gtk::make_managed<SnifferDetectedStreamRow>(std::move(actions));
      },
      [this](SnifferDetectedStreamRow& row, unsigned position) { showRow(row, position); });
  content_->add(rows_->scroller(), "list");
  append(*content_);
}

// The monitor already shown is left as it is, with its connections and scroll position untouched.
void SnifferDetectedStreamsView::setMonitor(SnifferNetworkMonitor& monitor) {
  if (&monitor == monitor_) return;
  monitor_ = &monitor;
  connectMonitor();
}

void SnifferDetectedStreamsView::connectMonitor() {
  // Drops the previous monitor's connections first; otherwise its changes would go on moving this
  // view's list and switch.
  monitorConnections_.clear();
  monitorConnections_.emplace_back(
      monitor_->signalStreamsChanged().connect([this](const SnifferNetworkMonitor::StreamsChange&) {
        streamsChanged();
      }));
  monitorConnections_.emplace_back(monitor_->isSniffing.bind([this](bool sniffing) {
    // set_active() reports the change before it returns, so the flag has to be up around the call
    // to keep the monitor's value from being written back as the user's.
    settingSwitch_ = true;
    sniffing_->set_active(sniffing);
    settingSwitch_ = false;
  }));
  // The signal tells only of later changes; the streams the monitor already holds are taken here.
  streamsChanged();
}

// Goes back to the top only when the first entry is a different one. If C joins B and A at the
// front, the list scrolls up to it; if A is removed from the end, the reader's place is kept.
// Emptying the list counts as a change too, while going from one empty monitor to another does
// not.
void SnifferDetectedStreamsView::streamsChanged() {
  showRows();
  const auto& streams = monitor_->streams();
  std::optional<Uuid> first;
  if (!streams.empty()) first = streams[0].id;
  if (first == firstId_) return;
  firstId_ = first;
  // On a later turn, once the list view has taken its new rows.
  services_.scheduler.post([this, alive = lifetime_.token()] {
    if (alive) rows_->scroller().get_vadjustment()->set_value(0);
  });
}

// Brings the row count to the number of streams, at once or in steps. If rowsPerFrame were 10 and
// rowsMadeAtOnce 200, going from 0 to 35 would show 10 now and 20, 30 and 35 on the next frames;
// going to 300 would climb to 190 and then jump to 300.
void SnifferDetectedStreamsView::showRows() {
  const std::size_t count = monitor_->streams().size();
  count_->set_text(std::to_string(count));
  // GTK's list view makes and lays out the rows of its first couple of
  // hundred entries as they come: a short list that many streams join at
  // once grows by a few rows a frame, the newest first.
  const auto target = static_cast<unsigned>(count);
  const unsigned shown = rows_->count();
  // At once when the list shrinks or stays as long, is already past the costly length, or grows by
  // no more than one step. A growth still running then finds nothing left to add on its next frame
  // and ends itself.
  if (target <= shown || shown >= rowsMadeAtOnce || target <= shown + rowsPerFrame) {
    rows_->showCount(target);
  } else if (growth_ != 0) {
    // Growth is already running and reads the new total itself, so a second callback would only
    // double its pace. The present count is shown again because a stream added at the front moves
    // the others to new positions.
    rows_->showCount(shown);
  } else {
    rows_->showCount(shown + rowsPerFrame);
    growth_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // Read afresh on each frame, since streams may come or go, or the monitor be replaced,
      // between two steps.
      const auto wanted = static_cast<unsigned>(monitor_->streams().size());
      const unsigned now = rows_->count();
      const bool done = wanted <= now + rowsPerFrame || now + rowsPerFrame >= rowsMadeAtOnce;
      rows_->showCount(done ? wanted : now + rowsPerFrame);
      // Returning false makes GTK drop the callback, so its id is cleared with it; otherwise the
      // destructor would remove one that no longer exists and later growth would be held back.
      if (done) growth_ = 0;
      return !done;
    });
  }
  const char* page = count == 0 ? "empty" : "list";
  if (content_->get_visible_child_name() != page) content_->set_visible_child(page);
}

void SnifferDetectedStreamsView::showRow(SnifferDetectedStreamRow& row, unsigned position) {
  const auto& streams = monitor_->streams();
  // The row count can lag behind the monitor, so a position past the last stream is possible; the
  // row then keeps what it showed.
  if (position >= streams.size()) return;
  const DetectedStream& stream = streams[position];
  const auto& jobs = services_.downloads.jobs.get();
  // Jobs are keyed by the stream's address, so two entries with the same address show the same
  // job. The pointer is used only during show(); the row does not keep it.
  const auto job = jobs.find(stream.url.absoluteString());
  row.show(stream, savedAddresses_.contains(stream.url), job == jobs.end() ? nullptr : &job->second);
}

void SnifferDetectedStreamsView::savedLinksChanged() {
  // Rebuilt from the whole list, so removed links vanish as well and duplicates count once.
  // showRow() can then look an address up without walking the playlist for each row.
  savedAddresses_.clear();
  for (const PlaylistEntry& entry : *services_.localM3UStore.entries) savedAddresses_.insert(entry.url);
  rows_->showCount(rows_->count());
}

void SnifferDetectedStreamsView::setExpanded(bool expanded) {
  // Only the signal depends on a real change; the rest is applied on each call. The signal goes
  // out last, so its handlers meet the view already in its new state.
  const bool changed = expanded != expanded_;
  expanded_ = expanded;
  set_spacing(expanded ? 10 : 0);
  set_margin_top(expanded ? 14 : 9);
  set_margin_bottom(expanded ? 10 : 8);
  // Collapsing hides the list but disconnects nothing: the count in the header and the rows go on
  // following the monitor.
  content_->set_visible(expanded);
  chevron_->set_from_icon_name(expanded ? "pan-down-symbolic" : "pan-end-symbolic");
  titleTooltip_->set(expanded ? "Click to collapse" : "Click to expand");
  highlight(*expandSymbol_, expanded);
  highlight(*collapseSymbol_, !expanded);
  if (changed) expandedChanged_.emit(expanded);
}

void SnifferDetectedStreamsView::showError() {
  const auto& error = services_.downloads.errorMessage.get();
  // A message cleared elsewhere also closes the alert here.
  if (!error) {
    alert_.dismiss();
    return;
  }
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  // The alert needs a window on screen. Until then the message stays in the download service, and
  // the map handler calls this again.
  if (!window || !get_mapped()) return;
  // The message is cleared only by the answer, so it stays set while the alert shows. An empty
  // text still counts as an error and gets the general wording.
  alert_.present(*window,
                 {.type = Gtk::MessageType::WARNING,
                  .title = errorTitle,
                  .message = error->empty() ? std::string(unknownError) : *error,
                  .buttons = {{"OK", GTK_RESPONSE_OK}},
                  .defaultResponse = GTK_RESPONSE_OK},
                 [this, alive = lifetime_.token()](int) {
                   if (alive) services_.downloads.errorMessage.set(std::nullopt);
                 });
}

void SnifferDetectedStreamsView::openSaveFolder() {
  const std::filesystem::path& folder = services_.downloads.saveFolder.get();
  // A revealer, when one is given, takes over entirely; the desktop's own handler is asked only
  // without one.
  if (services_.revealer) {
    services_.revealer->openFolder(folder);
    return;
  }
  // A folder that is gone fails quietly, as the desktop's handler decides.
  const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(folder.c_str()));
  // g_file_get_uri() returns a newly allocated string, which GCharPtr frees; the GFile reference
  // is likewise adopted, not added to.
  const GCharPtr uri(g_file_get_uri(file.get()));
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  // The parent may be null, so the folder can be opened even when the view is in no window.
  gtk_show_uri(window ? window->gobj() : nullptr, uri.get(), GDK_CURRENT_TIME);
}
