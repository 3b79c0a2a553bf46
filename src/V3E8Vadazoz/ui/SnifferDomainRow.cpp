/*
 * Builds a list row with one trash button and rebinds it to whichever domain show() is given. The
 * button, its tooltip and its click handler are made once; a rebind changes only the texts and
 * domain_, which the handler reads when clicked.
 */
#include "V3E8Vadazoz/ui/SnifferDomainRow.h"

#include <utility>

#include "V3E8Vadazoz/ui/SnifferWidgets.h"

namespace {

constexpr int symbolSize = 11;

LongListRow::Look domainLook() {
  LongListRow::Look look;
  // The row's font is the style sheet's monospace size.
  look.title = {.scale = 1.0, .weight = std::nullopt, .monospace = true, .alpha = 1.0,
                .ellipsize = PANGO_ELLIPSIZE_MIDDLE};
  look.subtitle = std::nullopt;
  look.lead = LongListRow::Lead::symbol;
  look.leadWidth = symbolSize;
  look.leadHeight = symbolSize;
  look.symbolSize = symbolSize;
  look.symbolAlpha = 0.55;
  look.leastHeight = 0;
  return look;
}

}  // namespace

SnifferDomainRow::SnifferDomainRow(std::function<void(const std::string& domain)> remove)
    : Glib::ObjectBase("VelmoraSnifferDomainRow"), LongListRow(LogoLoader::shared(), domainLook()),
      remove_(std::move(remove)),
      delete_(appendControl(makeRowSymbolButton("user-trash-symbolic", symbolSize, {"velmora-finder-red"}))) {
  add_css_class("velmora-finder-domain-row");
  delete_.set_opacity(0.8);
  // No domain is captured here: after show("a.com") and then show("b.com"), this same connection
  // passes "b.com" to remove_.
  clicked_ = delete_.signalClicked().connect([this] { remove_(domain_); });
}

std::string SnifferDomainRow::deleteTooltip(const std::string& domain) {
  return "Permanently delete " + domain + " from Block List";
}

void SnifferDomainRow::show(const std::string& domain) {
  // Showing the domain already on display leaves the row and its tooltip untouched.
  if (domain == domain_) return;
  domain_ = domain;
  LongListRow::show({.title = domain_, .subtitle = std::nullopt, .logo = std::nullopt, .action = domain_,
                     .isCurrent = false, .symbol = "velmora-globe-symbolic"});
  tooltip_.set(deleteTooltip(domain_));
}
