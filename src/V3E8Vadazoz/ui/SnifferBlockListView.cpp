/*
 * Builds the popover's parts from top to bottom, then follows the ad blocker's domain list. An
 * edit goes out to the ad blocker and comes back through the binding: domainsChanged() folds the
 * new list and showFiltered() works out shown_, the positions that pass the search. Typing in the
 * search field enters at showFiltered() directly, since the folded list still holds. The rows find
 * their domain through shown_, so shown_ and the ad blocker's list have to belong together.
 */
#include "V3E8Vadazoz/ui/SnifferBlockListView.h"

#include <utility>

#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include "V3E8Vadazoz/ui/SnifferControlsStyle.h"
#include "V3E8Vadazoz/ui/SnifferDomainRow.h"
#include "V3E8Vadazoz/ui/SnifferWidgets.h"
#include "platform/Text.h"
#include "toolkit/AccessibleName.h"

namespace {

constexpr int inset = 14;
constexpr int symbolSize = 11;
constexpr int emptySymbolSize = 32;

}  // namespace

SnifferBlockListView::SnifferBlockListView(SnifferAdBlocker& adBlocker, Alert& alert)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), adBlocker_(adBlocker), alert_(alert) {
  SnifferControlsStyle::install();
  add_css_class("velmora-finder-block-list");
  set_size_request(width, height);
  buildHeader();
  append(*Gtk::make_managed<Gtk::Separator>());
  buildAddArea();
  buildSearchArea();
  buildContent();
  append(*Gtk::make_managed<Gtk::Separator>());
  buildFooter();
  // Bound after the build steps, because domainsChanged() writes to the badge, the search area,
  // the rows and the "Clear All" button, whose pointers are null until then.
  connections_.emplace_back(adBlocker_.blockedDomains.bind([this](const std::vector<std::string>&) {
    domainsChanged();
  }));
}

std::string SnifferBlockListView::countText(std::size_t count) { return std::to_string(count) + " Domains"; }


void SnifferBlockListView::buildHeader() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  row->set_margin_start(inset);
  row->set_margin_end(inset);
  row->set_margin_top(inset);
  row->set_margin_bottom(10);
  row->append(*makeSymbol("security-high-symbolic", 16));
  auto* title = makePlainLabel("Ad Blocker - Block List", {"velmora-finder-headline"});
  title->set_hexpand(true);
  title->set_xalign(0);
  row->append(*title);
  countBadge_ = makePlainLabel("", {"velmora-finder-badge", "velmora-finder-accent", "velmora-finder-caption"});
  row->append(*countBadge_);
  append(*row);
}

void SnifferBlockListView::buildAddArea() {
  auto* area = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  area->set_margin_start(inset);
  area->set_margin_end(inset);
  area->set_margin_top(10);
  area->set_margin_bottom(10);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  addField_ = Gtk::make_managed<Gtk::Entry>();
  addField_->set_hexpand(true);
  setPlaceholderAndName(*addField_, addPlaceholder);
  // Return adds even while "Add" is off, so an empty field still says why.
  connections_.emplace_back(addField_->signal_activate().connect([this] { addDomain(); }));
  connections_.emplace_back(addField_->signal_changed().connect([this] {
    // addButton_ is created further down; this runs on a later change of the text, when the
    // pointer is set. Three spaces trim to nothing and leave "Add" off.
    addButton_->set_sensitive(!Text::trimmedWhitespaceAndNewlines(addField_->get_text().raw()).empty());
  }));
  row->append(*addField_);
  addButton_ = Gtk::make_managed<Gtk::Button>("Add");
  addButton_->set_use_underline(false);
  addButton_->add_css_class("suggested-action");
  addButton_->add_css_class("velmora-finder-mini");
  addButton_->set_valign(Gtk::Align::CENTER);
  // The new field is empty and has sent no change yet, so the button's first state is set by hand.
  addButton_->set_sensitive(false);
  connections_.emplace_back(addButton_->signal_clicked().connect([this] { addDomain(); }));
  row->append(*addButton_);
  area->append(*row);
  errorCaption_ = makePlainLabel("", {"velmora-finder-caption", "velmora-finder-red"});
  errorCaption_->set_xalign(0);
  errorCaption_->set_wrap(true);
  errorCaption_->set_visible(false);
  area->append(*errorCaption_);
  append(*area);
}

void SnifferBlockListView::buildSearchArea() {
  searchArea_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  searchRow_ = Gtk::make_managed<SnifferSearchRow>("Search blocked domains...", symbolSize,
                                                   [this](const std::string& text) {
                                                     // Kept in a member, so that a change of the domains
                                                     // can filter the new list by the same text.
                                                     searchText_ = text;
                                                     showFiltered();
                                                   });
  // The block list's search sits on the control colour, the web list's on a tint.
  searchRow_->add_css_class("velmora-finder-search-control");
  searchArea_->append(*searchRow_);
  searchArea_->append(*Gtk::make_managed<Gtk::Separator>());
  append(*searchArea_);
}

void SnifferBlockListView::buildContent() {
  content_ = Gtk::make_managed<Gtk::Stack>();
  content_->set_vexpand(true);

  auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  empty->set_valign(Gtk::Align::CENTER);
  empty->append(*makeSymbol("security-high-symbolic", emptySymbolSize, {"velmora-finder-secondary"}));
  emptyTitle_ = makePlainLabel("");
  empty->append(*emptyTitle_);
  emptyDetail_ = makeEmptyDetail(emptyDetail, "velmora-finder-caption");
  empty->append(*emptyDetail_);
  content_->add(*empty, "empty");

  // The first function makes a row, the second fills it for a position in the filtered list. A
  // row's delete passes the domain's text and not a position, so it names the right domain however
  // the list is filtered.
  rows_ = std::make_unique<SnifferRowList<SnifferDomainRow>>(
      [this] {
        return Gtk::make_managed<SnifferDomainRow>([this](const std::string& domain) { deleteDomain(domain); });
      },
      [this](SnifferDomainRow& row, unsigned position) {
        // The row's position goes through shown_ to the domain's: with shown_ holding 2 and 5, row
        // 1 shows domain 5.
        row.show(adBlocker_.blockedDomains.get()[shown_[position]]);
      });
  content_->add(rows_->scroller(), "list");
  append(*content_);
}

void SnifferBlockListView::buildFooter() {
  auto* row = makeFooterRow(6);
  clearAllButton_ = Gtk::make_managed<Gtk::Button>("Clear All");
  clearAllButton_->set_use_underline(false);
  clearAllButton_->add_css_class("flat");
  clearAllButton_->add_css_class("velmora-finder-mini");
  clearAllButton_->add_css_class("velmora-finder-red");
  connections_.emplace_back(clearAllButton_->signal_clicked().connect([this] { confirmClearAll(); }));
  row->append(*clearAllButton_);
  auto* saved = makePlainLabel("Saved automatically", {"velmora-finder-caption2", "velmora-finder-secondary"});
  saved->set_hexpand(true);
  saved->set_xalign(1);
  row->append(*saved);
  append(*row);
}

void SnifferBlockListView::addDomain() {
  // Hides the caption of an earlier refusal first, so a successful add leaves no error behind. A
  // refused text stays in the field to be corrected.
  errorCaption_->set_visible(false);
  if (adBlocker_.addDomain(addField_->get_text().raw())) {
    // Emptying the field sends its change signal, which turns "Add" off again.
    addField_->set_text("");
    return;
  }
  errorCaption_->set_text(rejectedCaption);
  errorCaption_->set_visible(true);
}

void SnifferBlockListView::confirmClearAll() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  // While the view sits in no window there is nothing to present the question on, and the list
  // stays as it is.
  if (!window) return;
  Alert::Content content;
  content.type = Gtk::MessageType::WARNING;
  content.title = "Clear All Domains?";
  content.message = "This will permanently remove all domains from the Block List.";
  content.buttons = {{"Cancel", cancel}, {"Clear All", clearAll, true}};
  content.defaultResponse = cancel;
  // The answer reaches the ad blocker only: the popover and this view may
  // be gone by then.
  alert_.present(*window, content, [&adBlocker = adBlocker_](int response) {
    // Any other response leaves the domains untouched.
    if (response == clearAll) adBlocker.removeAllDomains();
  });
}

void SnifferBlockListView::domainsChanged() {
  const auto& domains = adBlocker_.blockedDomains.get();
  // Must come before showFiltered(): positions found in the old keys could lie past the end of a
  // list that has become shorter.
  filter_.setDomains(domains);
  countBadge_->set_text(countText(domains.size()));
  // Hiding the search keeps searchText_, so the same search applies again once a domain is added.
  searchArea_->set_visible(!domains.empty());
  clearAllButton_->set_visible(!domains.empty());
  showFiltered();
}

void SnifferBlockListView::showFiltered() {
  const auto& domains = adBlocker_.blockedDomains.get();
  // Set before the row count changes, because the function that fills the rows reads shown_ by
  // position.
  shown_ = filter_.matches(searchText_);
  rows_->showCount(static_cast<unsigned>(shown_.size()));
  if (!shown_.empty()) {
    content_->set_visible_child("list");
    return;
  }
  // An empty search finds every domain, so no result from a list with entries means the search
  // found nothing. With 12 domains and no hit the text is noMatchText; with no domains it is
  // emptyTitle, whatever the search holds.
  const bool searched = !domains.empty();
  emptyTitle_->set_text(searched ? noMatchText : emptyTitle);
  if (searched) {
    swapStyleClass(*emptyTitle_, "velmora-finder-headline", "velmora-finder-secondary");
  } else {
    swapStyleClass(*emptyTitle_, "velmora-finder-secondary", "velmora-finder-headline");
  }
  // The hint on adding domains belongs to an empty list, not to a search without a hit.
  emptyDetail_->set_visible(!searched);
  content_->set_visible_child("empty");
}

std::vector<std::string> SnifferBlockListView::shownDomains() const {
  std::vector<std::string> shown;
  // Relies on shown_ having been worked out for the current list, which domainsChanged() sees to
  // at each change.
  for (auto position : shown_) shown.push_back(adBlocker_.blockedDomains.get()[position]);
  return shown;
}
