#include "V3E8Vadazoz/ui/SnifferWindowController.h"

#include <utility>

#include <gtkmm/application.h>
#include <gtkmm/box.h>

SnifferWindowController::SnifferWindowController(Gtk::Window& mainWindow, Services services)
    : mainWindow_(mainWindow), services_(services) {}

SnifferWindowController::~SnifferWindowController() {
  if (panel_) panel_->destroy();
}

void SnifferWindowController::show(OpenStream onOpenStream) {
  if (!panel_) {
    onOpenStream_ = std::move(onOpenStream);
    buildPanel();
  }
  // gtkmm takes a hidden window out of its application and never puts it
  // back; the panel would then not count as one of Velmora's windows.
  if (const auto application = mainWindow_.get_application()) application->add_window(*panel_);
  panel_->present();
}

void SnifferWindowController::openStream(const Url& url, const std::optional<std::string>& name) {
  if (onOpenStream_) onOpenStream_(url, name);
}

void SnifferWindowController::buildPanel() {
  panel_ = std::make_unique<Gtk::Window>();
  panel_->set_title(panelTitle);
  panel_->set_transient_for(mainWindow_);
  panel_->set_default_size(panelWidth, panelHeight);
  panel_->set_hide_on_close(true);
  panel_->add_css_class("velmora-finder-panel");
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  content->set_size_request(minimumPanelWidth, minimumPanelHeight);
  panel_->set_child(*content);
}
