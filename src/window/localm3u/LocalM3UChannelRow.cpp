#include "window/localm3u/LocalM3UChannelRow.h"

#include "toolkit/AccessibleName.h"
#include "window/ShownText.h"

namespace {

void makeSymbolButton(Gtk::Button& button, const char* iconName, const char* styleClass, const char* tooltip) {
  button.set_icon_name(iconName);
  button.set_has_frame(false);
  button.add_css_class(styleClass);
  setTooltipAndName(button, tooltip);
  button.set_focus_on_click(false);
  button.set_valign(Gtk::Align::CENTER);
}

}  // namespace

LocalM3UChannelRow::LocalM3UChannelRow(LogoLoader& loader) : content_(loader, 2, 66) {
  add_css_class("velmora-channel-row");
  add_css_class("velmora-local-row");
  play_.set_child(content_);
  play_.set_has_frame(false);
  play_.add_css_class("velmora-channel-play");
  play_.set_hexpand(true);
  play_.set_focus_on_click(false);
  play_.signal_clicked().connect([this] { run(&Binding::onPlay); });
  set_child(play_);

  makeSymbolButton(edit_, "document-edit-symbolic", "velmora-channel-edit", "Edit");
  makeSymbolButton(delete_, "user-trash-symbolic", "velmora-channel-delete", "Delete");
  edit_.signal_clicked().connect([this] { run(&Binding::onEdit); });
  delete_.signal_clicked().connect([this] { run(&Binding::onDelete); });
  buttons_.append(edit_);
  buttons_.append(delete_);
  buttons_.set_halign(Gtk::Align::END);
  buttons_.set_valign(Gtk::Align::CENTER);
  buttons_.set_margin_end(8);
  add_overlay(buttons_);
}

void LocalM3UChannelRow::bind(Binding binding) {
  binding_ = std::move(binding);
  content_.show(binding_->entry, binding_->metadata, binding_->isCurrent);
  playTooltip_.set("Play " + ShownText::cut(binding_->entry.name));
  applyCurrent();
}

void LocalM3UChannelRow::unbind() {
  binding_.reset();
  content_.showNothing();
  playTooltip_.set("");
  applyCurrent();
}

void LocalM3UChannelRow::setCurrent(bool isCurrent) {
  if (!binding_ || binding_->isCurrent == isCurrent) return;
  binding_->isCurrent = isCurrent;
  content_.setCurrent(isCurrent);
  applyCurrent();
}

void LocalM3UChannelRow::applyCurrent() {
  if (isCurrent())
    add_css_class("current");
  else
    remove_css_class("current");
}

void LocalM3UChannelRow::run(std::function<void()> Binding::*action) {
  if (!binding_ || !((*binding_).*action)) return;
  const std::function<void()> copy = (*binding_).*action;
  copy();
}
