/*
 * Builds a column of widgets once and afterwards refreshes them in place: a change of the store's
 * list, of the search text or of the segment leads to showWebsites, which filters the list into
 * positions and updates the rows, the empty message, the count and the footer. Rows find their
 * entry by position through shown_ into shownList_, so these two and the title cache must change
 * together. Saving and clearing go to the store, whose binding brings the new list back here;
 * opening a row hands its parsed address to the owner's callbacks.
 */
#include "V3E8Vadazoz/ui/SnifferWebListView.h"

#include <utility>

#include <gdkmm/clipboard.h>
#include <gtkmm/separator.h>

#include "V3E8Vadazoz/ui/SnifferBrowserControls.h"
#include "V3E8Vadazoz/ui/SnifferControlsStyle.h"
#include "V3E8Vadazoz/ui/SnifferWebListRow.h"
#include "V3E8Vadazoz/ui/SnifferWidgets.h"
#include "toolkit/AccessibleName.h"

namespace {

constexpr int inset = 14;
using Segment = SnifferWebListFilter::Segment;
// This order is the order of the buttons in the picker, and the first one leads the toggle group.
constexpr Segment segments[] = {Segment::all, Segment::saved, Segment::history};

constexpr const char* starDetail =
    "Enter a website URL above and click the Star button to save sites for quick access.";

// A footer button: a symbol and a small text.
Gtk::Button* makeFooterButton(const char* iconName, const char* text) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  content->append(*makeSymbol(iconName, 11));
  auto* label = makePlainLabel(text);
  content->append(*label);
  button->set_child(*content);
  button->add_css_class("velmora-finder-mini");
  button->add_css_class("velmora-finder-caption2");
  nameByLabel(*button, *label);
  return button;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new segment is left out; `all` breaks
// out to the general message below.
SnifferWebListView::EmptyState SnifferWebListView::emptyState(Segment segment) {
  switch (segment) {
    case Segment::saved:
      return {"user-bookmarks-symbolic", "No saved websites yet", starDetail};
    case Segment::history:
      return {"document-open-recent-symbolic", "No browsing history yet",
              "Websites you visit in the sniffer will appear here automatically."};
    case Segment::all:
      break;
  }
  return {"user-bookmarks-symbolic", "No websites found", starDetail};
}

// The singular is for exactly one: 0 gives "0 sites", 1 gives "1 site", 2 gives "2 sites".
std::string SnifferWebListView::countText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " site" : " sites");
}

// The wording must follow clearConfirmed: the history segment asks the store to remove only
// history, while both other segments ask it to remove everything.
const char* SnifferWebListView::clearLabel(Segment segment) {
  return segment == Segment::history ? "Clear History" : "Clear All";
}

const char* SnifferWebListView::clearQuestion(Segment segment) {
  return segment == Segment::history ? "Clear history?" : "Clear all?";
}

SnifferWebListView::SnifferWebListView(std::string currentURLString, std::string currentPageTitle,
                                       SnifferSavedWebsiteStore& websites, SnifferWebListFiles& files,
                                       OpenSite onSelectSite, OpenSite onOpenInNewTab)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      currentURLString_(std::move(currentURLString)),
      currentPageTitle_(std::move(currentPageTitle)),
      websites_(websites),
      files_(files),
      onSelectSite_(std::move(onSelectSite)),
      onOpenInNewTab_(std::move(onOpenInNewTab)) {
  SnifferControlsStyle::install();
  add_css_class("velmora-finder-web-list");
  set_size_request(width, height);
  buildHeader();
  buildSearch();
  buildSaveBox();
  append(*Gtk::make_managed<Gtk::Separator>());
  buildContent();
  append(*Gtk::make_managed<Gtk::Separator>());
  buildFooter();
  // Bound last, because the callback uses widgets from all the build steps: the search field, the
  // save box, the rows and the footer.
  connections_.emplace_back(websites_.websites.bind([this](const ImmutableList<SnifferSavedWebsite>&) {
    showWebsites();
    showSaveBox();
  }));
}

void SnifferWebListView::buildHeader() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  row->set_margin_start(inset);
  row->set_margin_end(inset);
  row->set_margin_top(12);
  row->set_margin_bottom(8);
  row->append(*makeSymbol("user-bookmarks-symbolic", 16, {"velmora-finder-accent"}));
  auto* title = makePlainLabel("Web List", {"velmora-finder-headline", "velmora-finder-accent"});
  title->set_hexpand(true);
  title->set_xalign(0);
  row->append(*title);
  auto* picker = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  picker->add_css_class("linked");
  // The width is shared equally by the segments; -1 leaves the height to the buttons.
  picker->set_size_request(segmentsWidth, -1);
  picker->set_homogeneous(true);
  for (Segment segment : segments) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(SnifferWebListFilter::rawValue(segment));
    button->set_use_underline(false);
    button->add_css_class("velmora-finder-mini");
    // Grouping with the first button makes the toggles exclusive, so turning one on turns the
    // previous one off.
    if (!segmentButtons_.empty()) button->set_group(*segmentButtons_.front());
    // Set before the handler is connected: a toggle now would reach showWebsites while the search
    // row and the list are still unmade.
    button->set_active(segment == segment_);
    connections_.emplace_back(button->signal_toggled().connect([this, button, segment] {
      // A change of segment toggles two buttons, the one going off and the one going on; only the
      // one that is now active may select. The flag keeps out toggles that selectSegment causes
      // itself.
      if (!selectingSegment_ && button->get_active()) selectSegment(segment);
    }));
    segmentButtons_.push_back(button);
    picker->append(*button);
  }
  row->append(*picker);
  append(*row);
}

void SnifferWebListView::buildSearch() {
  // The callback ignores the text it is given, since showWebsites reads the field itself, as it
  // must for list and segment changes too.
  searchRow_ = Gtk::make_managed<SnifferSearchRow>("Search saved websites or history...", 12,
                                                   [this](const std::string&) { showWebsites(); });
  append(*searchRow_);
}

void SnifferWebListView::buildSaveBox() {
  saveBox_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  saveBox_->add_css_class("velmora-finder-save-box");
  saveBox_->set_margin_start(inset);
  saveBox_->set_margin_end(inset);
  saveBox_->set_margin_bottom(8);
  saveBox_->append(*makeSymbol("list-add-symbolic", 14, {"velmora-finder-accent"}));
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
  texts->set_hexpand(true);
  auto* caption = makePlainLabel("Current Site:", {"velmora-finder-size10", "velmora-finder-medium", "velmora-finder-secondary"});
  caption->set_xalign(0);
  texts->append(*caption);
  saveBoxTitle_ = makePlainLabel(currentPageTitle_.empty() ? currentURLString_ : currentPageTitle_,
                                 {"velmora-finder-size11", "velmora-finder-semibold"});
  saveBoxTitle_->set_xalign(0);
  // A page title can be of any length: it stays on one line and is cut with an ellipsis instead of
  // widening the view.
  saveBoxTitle_->set_single_line_mode(true);
  saveBoxTitle_->set_ellipsize(Pango::EllipsizeMode::END);
  texts->append(*saveBoxTitle_);
  saveBox_->append(*texts);
  saveSiteButton_ = Gtk::make_managed<Gtk::Button>("Save Site");
  saveSiteButton_->set_use_underline(false);
  saveSiteButton_->add_css_class("suggested-action");
  saveSiteButton_->add_css_class("velmora-finder-mini");
  saveSiteButton_->set_valign(Gtk::Align::CENTER);
  connections_.emplace_back(saveSiteButton_->signal_clicked().connect([this] {
    // An empty title is passed as no title at all. Nothing is hidden here: when the store's list
    // changes, the binding calls showSaveBox, which hides the box once the address is a favourite.
    websites_.save(currentURLString_,
                   currentPageTitle_.empty() ? std::nullopt : std::optional<std::string>(currentPageTitle_), true);
  }));
  saveBox_->append(*saveSiteButton_);
  append(*saveBox_);
}

void SnifferWebListView::buildContent() {
  content_ = Gtk::make_managed<Gtk::Stack>();
  // The content takes the spare height, which keeps the footer at the bottom whether rows or the
  // empty message show.
  content_->set_vexpand(true);

  auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  empty->set_valign(Gtk::Align::CENTER);
  emptySymbol_ = makeSymbol("user-bookmarks-symbolic", 28, {"velmora-finder-secondary"});
  empty->append(*emptySymbol_);
  emptyTitle_ = makePlainLabel("", {"velmora-finder-medium", "velmora-finder-secondary"});
  empty->append(*emptyTitle_);
  emptyDetail_ = makeEmptyDetail("", "velmora-finder-caption2");
  empty->append(*emptyDetail_);
  // The names "empty" and "list" are the keys by which showWebsites picks the visible child.
  content_->add(*empty, "empty");

  // The first function makes a blank row and the second fills one for a position. Rows are reused,
  // so whatever depends on the entry belongs in the second.
  rows_ = std::make_unique<SnifferRowList<SnifferWebListRow>>(
      [this] {
        auto* row = Gtk::make_managed<SnifferWebListRow>(SnifferWebListRow::Actions{
            [this](const SnifferSavedWebsite& site) { select(site); },
            [this](const SnifferSavedWebsite& site) { openInNewTab(site); },
            [this](const SnifferSavedWebsite& site) { toggleFavorite(site); },
            [this](const SnifferSavedWebsite& site) { copyAddress(site); },
            [this](const SnifferSavedWebsite& site) { remove(site); }});
        row->set_margin_start(10);
        row->set_margin_end(10);
        row->set_margin_top(4);
        row->set_margin_bottom(4);
        return row;
      },
      [this](SnifferWebListRow& row, unsigned position) {
        // Two steps lead from the row to its website: with shown_ holding 2 and 5, position 1
        // gives entry 5 of shownList_. The relative time is worked out at this moment, so it is as
        // fresh as the row's last filling.
        const std::size_t entry = shown_.at(position);
        const auto& site = shownList_[entry];
        row.show(site, shownTitle(entry), relativeTime_.text(site.savedAt, SnifferSavedWebsiteStore::systemNow()));
      });
  content_->add(rows_->scroller(), "list");
  append(*content_);
}

void SnifferWebListView::buildFooter() {
  auto* row = makeFooterRow(8);
  count_ = makePlainLabel("", {"velmora-finder-caption2", "velmora-finder-secondary"});
  count_->set_hexpand(true);
  count_->set_xalign(0);
  row->append(*count_);
  importButton_ = makeFooterButton("document-open-symbolic", "Import");
  connections_.emplace_back(importButton_->signal_clicked().connect([this] { files_.importList(); }));
  row->append(*importButton_);
  exportButton_ = makeFooterButton("document-save-symbolic", "Export");
  connections_.emplace_back(exportButton_->signal_clicked().connect([this] { files_.exportList(); }));
  row->append(*exportButton_);

  // Two children share one place: the clear button and the question with its answers. The first
  // click only raises showClearConfirm_; nothing is removed until "Yes, Clear" runs
  // clearConfirmed.
  clearControl_ = Gtk::make_managed<Gtk::Stack>();
  clearButton_ = Gtk::make_managed<Gtk::Button>();
  clearButton_->set_use_underline(false);
  clearButton_->add_css_class("flat");
  clearButton_->add_css_class("velmora-finder-mini");
  clearButton_->add_css_class("velmora-finder-caption2");
  clearButton_->add_css_class("velmora-finder-red");
  clearButton_->set_opacity(0.85);
  connections_.emplace_back(clearButton_->signal_clicked().connect([this] {
    showClearConfirm_ = true;
    showClearControl();
  }));
  clearControl_->add(*clearButton_, "button");
  auto* confirm = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  clearQuestion_ = makePlainLabel("", {"velmora-finder-caption2", "velmora-finder-semibold", "velmora-finder-red"});
  confirm->append(*clearQuestion_);
  confirmClearButton_ = Gtk::make_managed<Gtk::Button>("Yes, Clear");
  confirmClearButton_->set_use_underline(false);
  confirmClearButton_->add_css_class("destructive-action");
  confirmClearButton_->add_css_class("velmora-finder-mini");
  connections_.emplace_back(confirmClearButton_->signal_clicked().connect([this] { clearConfirmed(); }));
  confirm->append(*confirmClearButton_);
  cancelClearButton_ = Gtk::make_managed<Gtk::Button>("Cancel");
  cancelClearButton_->set_use_underline(false);
  cancelClearButton_->add_css_class("velmora-finder-mini");
  connections_.emplace_back(cancelClearButton_->signal_clicked().connect([this] {
    showClearConfirm_ = false;
    showClearControl();
  }));
  confirm->append(*cancelClearButton_);
  clearControl_->add(*confirm, "confirm");
  clearControl_->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
  clearControl_->set_transition_duration(150);
  row->append(*clearControl_);
  append(*row);
}

// Works for a click and for a call from code. Activating the button emits its toggled signal at
// once, which would come back into this method, so selectingSegment_ is up just for that call.
// After a click the button is already active and nothing is emitted.
void SnifferWebListView::selectSegment(Segment segment) {
  segment_ = segment;
  selectingSegment_ = true;
  segmentButton(segment).set_active(true);
  selectingSegment_ = false;
  showWebsites();
}

void SnifferWebListView::showWebsites() {
  const auto& websites = websites_.websites.get();
  filter_.setWebsites(websites);
  // Must run before shownList_ is replaced, or the lists would always compare equal and old titles
  // would stay under new entries. A search or segment change leaves the list equal and so keeps
  // the titles already worked out. The size check ensures one slot for each entry, which
  // shownTitle relies on.
  if (!(websites == shownList_) || titles_.size() != websites.size()) titles_.assign(websites.size(), std::nullopt);
  shownList_ = websites;
  // Positions in shown_ count into the list just stored in shownList_. Both are set before
  // showCount, because the function that fills the rows reads them.
  shown_ = filter_.matches(segment_, searchRow_->field().get_text().raw());
  rows_->showCount(static_cast<unsigned>(shown_.size()));

  const EmptyState empty = emptyState(segment_);
  emptySymbol_->set_from_icon_name(empty.iconName);
  emptyTitle_->set_text(empty.title);
  emptyDetail_->set_text(empty.detail);
  content_->set_visible_child(shown_.empty() ? "empty" : "list");
  count_->set_text(countText(shown_.size()));
  // Export follows the whole list, not the filtered one: if 3 of 10 sites match the search, the
  // count says "3 sites" and export still covers all that is saved.
  exportButton_->set_sensitive(!websites.empty());
  showClearControl();
}

// Brings the clear control in line with the store, the segment and showClearConfirm_, so whoever
// changes one of these calls it afterwards. Both texts are set whichever child is visible: a
// question left open during a segment change then asks about the new segment, the one
// clearConfirmed will act on.
void SnifferWebListView::showClearControl() {
  clearControl_->set_visible(!websites_.websites->empty());
  clearButton_->set_label(clearLabel(segment_));
  clearQuestion_->set_text(clearQuestion(segment_));
  // The question fades in, but the way back to the button is immediate; the transition given here
  // overrides the stack's own.
  clearControl_->set_visible_child(showClearConfirm_ ? "confirm" : "button", showClearConfirm_
                                                                                 ? Gtk::StackTransitionType::CROSSFADE
                                                                                 : Gtk::StackTransitionType::NONE);
}

void SnifferWebListView::clearConfirmed() {
  websites_.removeAll(segment_ == Segment::history ? SnifferSavedWebsiteStore::Removal::onlyHistory
                                                   : SnifferSavedWebsiteStore::Removal::everything);
  // Reset here and not left to the store's binding, so the button returns even if the removal
  // changed nothing.
  showClearConfirm_ = false;
  showClearControl();
}

// An address that is in the list only as a visited page can still be saved; it is being a
// favourite that rules it out.
bool SnifferWebListView::canSaveCurrent() const {
  return SnifferBrowserControls::hasValidAddress(currentURLString_) && !websites_.isFavorite(currentURLString_);
}

// `position` counts into shownList_, not into the visible rows. The title is worked out at first
// use and kept, so only entries that get shown cost anything. The reference is good until
// showWebsites next reassigns titles_.
const std::string& SnifferWebListView::shownTitle(std::size_t position) {
  auto& title = titles_.at(position);
  if (!title) title = shownList_[position].displayTitle();
  return *title;
}

void SnifferWebListView::showSaveBox() { saveBox_->set_visible(canSaveCurrent()); }

// An address that doesn't parse as a URL is ignored, and so is a click when the owner gave no
// callback.
void SnifferWebListView::select(const SnifferSavedWebsite& site) {
  if (auto url = Url::parse(site.urlString); url && onSelectSite_) onSelectSite_(*url);
}

void SnifferWebListView::openInNewTab(const SnifferSavedWebsite& site) {
  if (auto url = Url::parse(site.urlString); url && onOpenInNewTab_) onOpenInNewTab_(*url);
}

// The address is copied as stored, without parsing, so one that cannot be opened can still be
// copied.
void SnifferWebListView::copyAddress(const SnifferSavedWebsite& site) { get_clipboard()->set_text(site.urlString); }

// Copies the filtered entries in the order of the rows, so the result stays as it is when the list
// or the filter changes later.
std::vector<SnifferSavedWebsite> SnifferWebListView::shownWebsites() const {
  std::vector<SnifferSavedWebsite> shown;
  shown.reserve(shown_.size());
  for (auto position : shown_) shown.push_back(shownList_[position]);
  return shown;
}
