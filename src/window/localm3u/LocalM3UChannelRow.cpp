/*
 * Fills a recycled list row from a `Binding` and routes its activation and its two buttons to the
 * callbacks that binding holds. The signal handlers are connected once, in the constructor, and
 * look the callback up at click time, so rebinding the row needs no reconnecting.
 */
#include "window/localm3u/LocalM3UChannelRow.h"

#include "toolkit/AccessibleName.h"
#include "window/ShownText.h"

namespace {

constexpr int symbolSize = 11;

SymbolButton* makeSymbolButton(const char* iconName, const char* styleClass, const char* tooltip) {
  auto* button = Gtk::make_managed<SymbolButton>(iconName, symbolSize);
  button->add_css_class("flat");
  button->add_css_class("image-button");
  button->add_css_class(styleClass);
  setTooltipAndName(*button, tooltip);
  button->set_focus_on_click(false);
  return button;
}

}  // namespace

LocalM3UChannelRow::LocalM3UChannelRow(LogoLoader& loader)
    : Glib::ObjectBase("VelmoraLocalM3UChannelRow"), LongListRow(loader, 2),
      edit_(appendControl(makeSymbolButton("document-edit-symbolic", "velmora-channel-edit", "Edit"))),
      delete_(appendControl(makeSymbolButton("user-trash-symbolic", "velmora-channel-delete", "Delete"))) {
  add_css_class("velmora-channel-row");
  add_css_class("velmora-local-row");
  signalActivate().connect([this] { run(&Binding::onPlay); });
  edit_.signalClicked().connect([this] { run(&Binding::onEdit); });
  delete_.signalClicked().connect([this] { run(&Binding::onDelete); });
}

void LocalM3UChannelRow::bind(Binding binding) {
  binding_ = std::move(binding);
  // Read from `binding_`, since the parameter has just been moved from.
  const std::string name = ShownText::cut(binding_->entry.name);
  show({.title = name,
        .subtitle = binding_->metadata ? std::optional<std::string>(ShownText::cut(*binding_->metadata)) : std::nullopt,
        .logo = binding_->entry.logoURL,
        .action = "Play " + name,
        .isCurrent = binding_->isCurrent});
}

void LocalM3UChannelRow::unbind() {
  binding_.reset();
  showNothing();
}

void LocalM3UChannelRow::setCurrent(bool isCurrent) {
  // An unbound row has no flag to update, and an unchanged one needs no redraw.
  if (!binding_ || binding_->isCurrent == isCurrent) return;
  binding_->isCurrent = isCurrent;
  LongListRow::setCurrent(isCurrent);
}

void LocalM3UChannelRow::run(std::function<void()> Binding::*action) {
  if (!binding_ || !((*binding_).*action)) return;
  // The action may rebind or unbind this row, which destroys the `std::function` stored in
  // `binding_`. Running a local copy keeps the callable and its captures alive until it returns.
  const std::function<void()> copy = (*binding_).*action;
  copy();
}
