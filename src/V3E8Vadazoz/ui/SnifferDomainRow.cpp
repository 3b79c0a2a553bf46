#include "V3E8Vadazoz/ui/SnifferDomainRow.h"

#include <utility>

#include "V3E8Vadazoz/ui/SnifferWidgets.h"

namespace {
constexpr int symbolSize = 11;
}  // namespace

SnifferDomainRow::SnifferDomainRow(std::function<void(const std::string& domain)> remove)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), remove_(std::move(remove)) {
  set_margin_top(2);
  set_margin_bottom(2);
  append(*makeSymbol("velmora-globe-symbolic", symbolSize, {"velmora-finder-secondary"}));
  label_ = makePlainLabel("", {"velmora-finder-monospace"});
  label_->set_xalign(0);
  // One line, so every row has one height and a new result lays out
  // nothing but the rows' own texts; the delete button's tooltip names the
  // whole domain.
  label_->set_single_line_mode(true);
  label_->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  label_->set_hexpand(true);
  append(*label_);
  auto* trash = makeSymbolButton("user-trash-symbolic", symbolSize, {"velmora-finder-red"});
  trash->set_opacity(0.8);
  tooltip_ = std::make_unique<PlainTooltip>(*trash, PlainTooltip::Naming::namesWidget);
  clicked_ = trash->signal_clicked().connect([this] { remove_(domain_); });
  append(*trash);
}

std::string SnifferDomainRow::deleteTooltip(const std::string& domain) {
  return "Permanently delete " + domain + " from Block List";
}

void SnifferDomainRow::show(const std::string& domain) {
  if (domain == domain_) return;
  domain_ = domain;
  label_->set_text(domain_);
  tooltip_->set(deleteTooltip(domain_));
}
