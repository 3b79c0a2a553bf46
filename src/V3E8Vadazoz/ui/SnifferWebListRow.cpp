/*
 * Fills a reusable long-list row with one saved website and sends its clicks to the owner's
 * actions. The constructor makes the buttons and connections once; after that show() only swaps
 * the stored site and the texts, symbols and star that depend on it. The click handlers read the
 * stored site when they run, so they need no reconnecting when the row moves to another entry.
 */
#include "V3E8Vadazoz/ui/SnifferWebListRow.h"

#include "V3E8Vadazoz/ui/SnifferWidgets.h"

namespace {

constexpr int badgeSize = 30;
constexpr int badgeSymbolSize = 13;
// The lines' sizes against the row's font, the title's size.
constexpr double addressScale = 10.0 / 12.0;
constexpr double timeScale = 9.0 / 12.0;

// The look is handed to the base once, at construction; it holds what is the same for every entry.
// The least height equals the badge's, so short texts don't make the row lower than its badge.
LongListRow::Look webLook() {
  LongListRow::Look look;
  look.lineSpacing = 2;
  look.title = {.scale = 1.0, .weight = PANGO_WEIGHT_SEMIBOLD};
  look.subtitle = LongListRow::LineLook{.scale = addressScale, .weight = std::nullopt, .monospace = true,
                                        .alpha = 0.55};
  look.detail = LongListRow::LineLook{.scale = timeScale, .weight = std::nullopt, .monospace = false,
                                      .alpha = 0.45};
  look.lead = LongListRow::Lead::badge;
  look.leadWidth = badgeSize;
  look.leadHeight = badgeSize;
  look.symbolSize = badgeSymbolSize;
  look.leastHeight = badgeSize;
  return look;
}

}  // namespace

// Glib::ObjectBase is a virtual base, so this class must initialise it itself; the name registers
// a GType of the row's own.
SnifferWebListRow::SnifferWebListRow(Actions actions)
    : Glib::ObjectBase("VelmoraSnifferWebListRow"), LongListRow(LogoLoader::shared(), webLook()),
      actions_(std::move(actions)) {
  add_css_class("velmora-finder-web-row");
  star_ = addButton("non-starred-symbolic", 12, "velmora-finder-faint", "", &Actions::toggleFavorite);
  // addButton has just pushed the star's tooltip, so the last one is the star's. The vector holds
  // pointers to the tooltips, so this address stays good as the later buttons make it grow.
  starTooltip_ = tooltips_.back().get();
  open_ = addButton("list-add-symbolic", 12, "velmora-finder-accent", "Open in New Tab", &Actions::openInNewTab);
  copy_ = addButton("edit-copy-symbolic", 11, "velmora-finder-secondary", "Copy URL", &Actions::copy);
  remove_ = addButton("user-trash-symbolic", 11, "velmora-finder-secondary", "Remove", &Actions::remove);
  remove_->set_opacity(0.8);
  connections_.emplace_back(signalActivate().connect([this] {
    if (actions_.select) actions_.select(site_);
  }));
}

// `action` is a pointer to a member of Actions, looked up in actions_ at each click; an action
// that was left empty makes its button do nothing.
SymbolButton* SnifferWebListRow::addButton(const char* iconName, int size, const char* styleClass,
                                          const char* tooltip, Action Actions::*action) {
  auto& button = appendControl(makeRowSymbolButton(iconName, size, {styleClass}));
  auto text = std::make_unique<PlainTooltip>(button, PlainTooltip::Naming::namesWidget);
  text->set(tooltip);
  tooltips_.push_back(std::move(text));
  connections_.emplace_back(button.signalClicked().connect([this, action] {
    if (actions_.*action) (actions_.*action)(site_);
  }));
  return &button;
}

std::string SnifferWebListRow::visitsText(std::int64_t visitCount) {
  if (visitCount < 2) return {};
  return "\u2022 " + std::to_string(visitCount) + " visits";
}

// With "5 min ago", 3 visits give "5 min ago", two spaces and "• 3 visits"; 1 visit gives just "5
// min ago".
std::string SnifferWebListRow::timeLine(const std::string& relativeTime, std::int64_t visitCount) {
  const std::string visits = visitsText(visitCount);
  return visits.empty() ? relativeTime : relativeTime + "  " + visits;
}

const char* SnifferWebListRow::badgeSymbol(bool favorite) {
  return favorite ? "user-bookmarks-symbolic" : "velmora-globe-symbolic";
}

void SnifferWebListRow::show(const SnifferSavedWebsite& site, const std::string& shownTitle,
                             const std::string& relativeTime) {
  // The row keeps a copy, so a later click doesn't depend on the caller's `site` still existing.
  site_ = site;
  showFavorite(site.isFavorite);
  LongListRow::show({.title = shownTitle,
                     .subtitle = site.urlString,
                     .logo = std::nullopt,
                     .action = shownTitle,
                     .isCurrent = false,
                     .detail = timeLine(relativeTime, site.visitCount),
                     .symbol = badgeSymbol(site.isFavorite),
                     .accented = site.isFavorite});
}

// shownFavorite_ starts empty, which equals neither true nor false, so the first call goes through
// even for an entry that is no favourite. That call gives the star its tooltip text, which the
// constructor left blank.
void SnifferWebListRow::showFavorite(bool favorite) {
  // The star changes only with the flag: restyling the button at every
  // rebind would recompute its style.
  if (shownFavorite_ == favorite) return;
  shownFavorite_ = favorite;
  if (favorite)
    swapStyleClass(*star_, "velmora-finder-faint", "velmora-finder-yellow");
  else
    swapStyleClass(*star_, "velmora-finder-yellow", "velmora-finder-faint");
  star_->setSymbol(favorite ? "starred-symbolic" : "non-starred-symbolic");
  starTooltip_->set(favorite ? "Unsave" : "Save as favorite");
}
