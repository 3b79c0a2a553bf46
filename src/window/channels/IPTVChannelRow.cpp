#include "window/channels/IPTVChannelRow.h"

#include <gdkmm/rectangle.h>
#include <gtkmm/gesturelongpress.h>

#include "toolkit/AccessibleName.h"
#include "window/ShownText.h"
#include "window/channels/ChannelListTexts.h"

namespace {

// A flat menu item of a symbol and a plain-text label.
void fillMenuItem(Gtk::Button& item, Gtk::Image& symbol, Gtk::Label& label, const char* iconName) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  symbol.set_from_icon_name(iconName);
  label.set_use_underline(false);
  label.set_xalign(0);
  box->append(symbol);
  box->append(label);
  item.set_child(*box);
  nameByLabel(item, label);
  item.set_has_frame(false);
  item.add_css_class("velmora-filter-menu-item");
}

}  // namespace

IPTVChannelRow::IPTVChannelRow(LogoLoader& loader) : content_(loader, 1, 36) {
  add_css_class("velmora-channel-row");
  add_css_class("velmora-iptv-row");
  play_.set_child(content_);
  play_.set_has_frame(false);
  play_.add_css_class("velmora-channel-play");
  play_.set_hexpand(true);
  play_.set_focus_on_click(false);
  play_.signal_clicked().connect([this] { play(); });
  set_child(play_);

  save_.set_child(saveSymbol_);
  save_.set_has_frame(false);
  save_.add_css_class("velmora-channel-save");
  save_.set_halign(Gtk::Align::END);
  save_.set_valign(Gtk::Align::CENTER);
  save_.set_margin_end(8);
  save_.set_focus_on_click(false);
  save_.signal_clicked().connect([this] { save(); });
  add_overlay(save_);

  auto* playSymbol = Gtk::make_managed<Gtk::Image>();
  auto* playLabel = Gtk::make_managed<Gtk::Label>("Play");
  fillMenuItem(menuPlay_, *playSymbol, *playLabel, "media-playback-start-symbolic");
  fillMenuItem(menuSave_, menuSaveSymbol_, menuSaveLabel_, "document-save-symbolic");
  menuPlay_.signal_clicked().connect([this] {
    menu_.popdown();
    play();
  });
  menuSave_.signal_clicked().connect([this] {
    menu_.popdown();
    save();
  });
  menuBox_.append(menuPlay_);
  menuBox_.append(menuSave_);
  menu_.set_child(menuBox_);
  menu_.set_has_arrow(false);
  menu_.set_parent(*this);

  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect([this](int, double x, double y) { openContextMenu(x, y); });
  add_controller(click);
  // Touch screens have no secondary button: a long press opens the menu too.
  auto press = Gtk::GestureLongPress::create();
  press->set_touch_only(true);
  press->signal_pressed().connect([this](double x, double y) { openContextMenu(x, y); });
  add_controller(press);
}

IPTVChannelRow::~IPTVChannelRow() { menu_.unparent(); }

void IPTVChannelRow::bind(Binding binding) {
  menu_.popdown();
  binding_ = std::move(binding);
  const std::string metadata = ChannelListTexts::iptvRowMetadata(binding_->countryName, binding_->entry.groupTitle);
  content_.show(binding_->entry, metadata, binding_->isCurrent);
  playTooltip_.set("Play " + ShownText::cut(binding_->entry.name));
  applyStates();
}

void IPTVChannelRow::unbind() {
  menu_.popdown();
  binding_.reset();
  content_.showNothing();
  playTooltip_.set("");
  applyStates();
}

void IPTVChannelRow::setStates(bool isCurrent, bool isSaved) {
  if (!binding_ || (isCurrent == binding_->isCurrent && isSaved == binding_->isSaved)) return;
  binding_->isCurrent = isCurrent;
  binding_->isSaved = isSaved;
  content_.setCurrent(isCurrent);
  applyStates();
}

// The actions run last: they may rebind or unbind this row.
void IPTVChannelRow::play() {
  if (!binding_ || !binding_->onPlay) return;
  const std::function<void()> action = binding_->onPlay;
  action();
}

void IPTVChannelRow::save() {
  if (!binding_ || !binding_->onSave) return;
  const std::function<void()> action = binding_->onSave;
  action();
}

void IPTVChannelRow::applyStates() {
  if (isCurrent())
    add_css_class("current");
  else
    remove_css_class("current");
  if (isSaved()) {
    save_.add_css_class("saved");
    saveSymbol_.set_from_icon_name("object-select-symbolic");
    saveTooltip_.set("Saved to Local M3U (Click to re-save)");
    menuSaveSymbol_.set_from_icon_name("object-select-symbolic");
    menuSaveLabel_.set_text("Saved to Local M3U");
  } else {
    save_.remove_css_class("saved");
    saveSymbol_.set_from_icon_name("document-save-symbolic");
    saveTooltip_.set("Save to Local M3U");
    menuSaveSymbol_.set_from_icon_name("document-save-symbolic");
    menuSaveLabel_.set_text("Save to Local M3U");
  }
}

void IPTVChannelRow::openContextMenu(double x, double y) {
  if (!binding_) return;
  menu_.set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
  menu_.popup();
}
