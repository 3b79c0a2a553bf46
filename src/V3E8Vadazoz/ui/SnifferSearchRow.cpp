/*
 * Builds the row once, in the constructor; from then on the field's change signal alone drives it,
 * showing or hiding the clear button and handing the text on.
 */
#include "V3E8Vadazoz/ui/SnifferSearchRow.h"

#include <utility>

#include "V3E8Vadazoz/ui/SnifferWidgets.h"
#include "toolkit/AccessibleName.h"

namespace {
constexpr int clearSymbolSize = 11;
constexpr int searchInset = 14;
}  // namespace

SnifferSearchRow::SnifferSearchRow(const char* placeholder, int symbolSize,
                                   std::function<void(const std::string& text)> changed)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), changed_(std::move(changed)) {
  add_css_class("velmora-finder-search");
  set_margin_start(searchInset);
  set_margin_end(searchInset);
  set_margin_bottom(8);
  append(*makeSymbol("system-search-symbolic", symbolSize, {"velmora-finder-secondary"}));
  field_ = Gtk::make_managed<Gtk::Entry>();
  field_->set_has_frame(false);
  field_->set_hexpand(true);
  setPlaceholderAndName(*field_, placeholder);
  // clearButton_ is still null at this point, so nothing may change the field's text until the
  // button is made below.
  connections_.emplace_back(field_->signal_changed().connect([this] {
    const std::string text = field_->get_text().raw();
    clearButton_->set_visible(!text.empty());
    if (changed_) changed_(text);
  }));
  append(*field_);
  clearButton_ = makeSymbolButton("edit-clear-symbolic", clearSymbolSize, {"velmora-finder-secondary"});
  setAccessibleName(*clearButton_, "Clear search");
  clearButton_->set_visible(false);
  // Emptying the field sets off its change signal, so this one call also hides the button and
  // hands the empty text to `changed_`.
  connections_.emplace_back(clearButton_->signal_clicked().connect([this] { field_->set_text(""); }));
  append(*clearButton_);
}
