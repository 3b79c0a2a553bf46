/*
 * Fills a recycled list row from a binding and runs the binding's callbacks when the row is
 * activated or its save button is clicked. bind(), unbind() and setStates() change the stored
 * binding first and then call applySaved(), which reads the saved state back from it. Without a
 * binding both actions do nothing and the row counts as unsaved.
 */
#include "window/channels/IPTVChannelRow.h"

#include "window/ShownText.h"
#include "window/channels/ChannelListTexts.h"

namespace {
constexpr int saveSymbolSize = 10;
}  // namespace

IPTVChannelRow::IPTVChannelRow(LogoLoader& loader)
    : Glib::ObjectBase("VelmoraIPTVChannelRow"), LongListRow(loader, 1),
      save_(appendControl(Gtk::make_managed<SymbolButton>(saveIconName(false), saveSymbolSize))) {
  add_css_class("velmora-channel-row");
  add_css_class("velmora-iptv-row");
  signalActivate().connect([this] { play(); });

  save_.add_css_class("flat");
  save_.add_css_class("velmora-channel-save");
  save_.set_focus_on_click(false);
  save_.signalClicked().connect([this] { save(); });
  // Nothing is bound yet, so this gives the button its unsaved look and its first tooltip.
  applySaved();
}

void IPTVChannelRow::bind(Binding binding) {
  binding_ = std::move(binding);
  const std::string name = ShownText::cut(binding_->entry.name);
  const std::string metadata = ChannelListTexts::iptvRowMetadata(binding_->countryName, binding_->entry.groupTitle);
  show({.title = name,
        .subtitle = ShownText::cut(metadata),
        .logo = binding_->entry.logoURL,
        .action = "Play " + name,
        .isCurrent = binding_->isCurrent});
  applySaved();
}

void IPTVChannelRow::unbind() {
  binding_.reset();
  showNothing();
  applySaved();
}

void IPTVChannelRow::setStates(bool isCurrent, bool isSaved) {
  if (!binding_ || (isCurrent == binding_->isCurrent && isSaved == binding_->isSaved)) return;
  binding_->isCurrent = isCurrent;
  binding_->isSaved = isSaved;
  setCurrent(isCurrent);
  applySaved();
}

// The actions run last: they may rebind or unbind this row.
void IPTVChannelRow::play() {
  if (!binding_ || !binding_->onPlay) return;
  // A copy, because the action may rebind or unbind this row, which would destroy the function
  // held in binding_ while it is still running.
  const std::function<void()> action = binding_->onPlay;
  action();
}

void IPTVChannelRow::save() {
  if (!binding_ || !binding_->onSave) return;
  const std::function<void()> action = binding_->onSave;
  action();
}

const char* IPTVChannelRow::saveItemText(bool isSaved) { return isSaved ? "Saved to Local M3U" : "Save to Local M3U"; }

const char* IPTVChannelRow::saveIconName(bool isSaved) {
  return isSaved ? "object-select-symbolic" : "document-save-symbolic";
}

void IPTVChannelRow::applySaved() {
  const bool saved = isSaved();
  // The button's "saved" class records what is on show, so an unchanged state costs nothing. The
  // test for an empty tooltip lets the first call through: a new button lacks the class, which
  // already matches an unsaved row, and would otherwise get no tooltip.
  if (saved == save_.has_css_class("saved") && !saveTooltip_.text().empty()) return;
  if (saved)
    save_.add_css_class("saved");
  else
    save_.remove_css_class("saved");
  save_.setSymbol(saveIconName(saved));
  saveTooltip_.set(saved ? "Saved to Local M3U (Click to re-save)" : "Save to Local M3U");
}
