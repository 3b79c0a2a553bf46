#include "V3E8Vadazoz/ui/SnifferWindowController.h"

#include <utility>

#include <gtk/gtk.h>
#include <gtkmm/application.h>

#include "platform/GObjectPtr.h"

namespace {

// The monitor the main window is on, or else the display's first one.
std::optional<SnifferPanelSize> screenSize(Gtk::Window& near) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(near.gobj()));
  if (!display) return std::nullopt;
  GObjectPtr<GdkMonitor> monitor;
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(near.gobj()))) {
    monitor = GObjectPtr<GdkMonitor>::ref(gdk_display_get_monitor_at_surface(display, surface));
  }
  if (!monitor) {
    GListModel* monitors = gdk_display_get_monitors(display);
    if (g_list_model_get_n_items(monitors) > 0) {
      monitor = GObjectPtr<GdkMonitor>::adopt(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)));
    }
  }
  if (!monitor) return std::nullopt;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor.get(), &geometry);
  return SnifferPanelSize{geometry.width, geometry.height};
}

// Whether `window`'s chain of owners reaches `owner`. The chain is short; the
// bound only guards against a loop.
bool isTransientFor(GtkWindow* window, GtkWindow* owner) {
  constexpr int longestChain = 32;
  GtkWindow* parent = gtk_window_get_transient_for(window);
  for (int step = 0; parent && step < longestChain; ++step) {
    if (parent == owner) return true;
    parent = gtk_window_get_transient_for(parent);
  }
  return false;
}

}  // namespace

SnifferWindowController::SnifferWindowController(Gtk::Window& mainWindow, Services services, MakeContent makeContent)
    : mainWindow_(mainWindow),
      services_(services),
      makeContent_(std::move(makeContent)),
      sizeSave_(services.scheduler) {}

SnifferWindowController::~SnifferWindowController() {
  lifetime_.end();
  pendingHide_.cancel();
  if (!panel_) return;
  // A resize still resting is written all the same; the queue outlives us.
  if (sizeSave_.isPending()) {
    sizeSave_.cancel();
    saveSize();
  }
  connections_.clear();
  // The root view frees its own widget, which must leave the panel first.
  if (content_) slot_->remove(content_->widget());
  content_.reset();
  panel_->destroy();
}

void SnifferWindowController::show(OpenStream onOpenStream) {
  if (!panel_) {
    onOpenStream_ = std::move(onOpenStream);
    buildPanel();
  }
  // A hide still waiting comes from before this show; the user wants the
  // panel now.
  pendingHide_.cancel();
  // gtkmm takes a hidden window out of its application and never puts it
  // back; the panel would then not count as one of Velmora's windows.
  if (const auto application = mainWindow_.get_application()) application->add_window(*panel_);
  panel_->present();
}

void SnifferWindowController::openStream(const Url& url, const std::optional<std::string>& name) {
  if (wrappedOpenStream_) wrappedOpenStream_(url, name);
}

void SnifferWindowController::buildPanel() {
  // The view may keep the handler beyond the controller: it checks that the
  // controller is still there before it hides anything.
  wrappedOpenStream_ = [this, token = lifetime_.token(), handler = onOpenStream_](
                           const Url& url, const std::optional<std::string>& name) {
    if (handler) handler(url, name);
    if (!token) return;
    // The player has the stream first; only then does the finder go quiet.
    hideNow();
  };

  panel_ = std::make_unique<Gtk::Window>();
  panel_->set_title(panelTitle);
  panel_->set_transient_for(mainWindow_);
  const std::optional<std::string> stored = services_.defaults.string(frameDefaultsKey);
  if (stored) savedSize_ = SnifferPanelSize::parse(*stored);
  const SnifferPanelSize size = SnifferPanelSize::restored(stored, {panelWidth, panelHeight},
                                                           {minimumPanelWidth, minimumPanelHeight},
                                                           screenSize(mainWindow_));
  panel_->set_default_size(size.width, size.height);
  panel_->add_css_class("velmora-finder-panel");
  slot_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  slot_->set_size_request(minimumPanelWidth, minimumPanelHeight);
  panel_->set_child(*slot_);
  if (makeContent_) {
    content_ = makeContent_(*this, wrappedOpenStream_);
    if (content_) {
      Gtk::Widget& view = content_->widget();
      view.set_hexpand(true);
      view.set_vexpand(true);
      slot_->append(view);
    }
  }

  connections_.emplace_back(panel_->signal_close_request().connect([this] { return closeRequested(); }, false));
  connections_.emplace_back(panel_->property_is_active().signal_changed().connect([this] { activeChanged(); }));
  // GTK keeps the default size up to date with every resize the user makes,
  // and leaves it alone while the window is maximized or in full screen.
  const auto resized = [this] { sizeSave_.start(sizeSaveDelay, [this] { saveSize(); }); };
  connections_.emplace_back(panel_->property_default_width().signal_changed().connect(resized));
  connections_.emplace_back(panel_->property_default_height().signal_changed().connect(resized));
}

bool SnifferWindowController::closeRequested() {
  scheduleHide(Reason::close);
  // Never closed: a closed window would take its tabs and pages along.
  return true;
}

void SnifferWindowController::activeChanged() {
  if (!panel_->get_visible() || panel_->is_active()) return;
  if (hideIsHeldBack()) return;
  scheduleHide(Reason::focusLoss);
}

void SnifferWindowController::scheduleHide(Reason reason) {
  // A close waiting is not undone by a loss of focus after it.
  pendingHideIsClose_ = (pendingHide_.isPending() && pendingHideIsClose_) || reason == Reason::close;
  pendingHide_ = services_.scheduler.schedule(hideDelay, [this] { runHide(); });
}

void SnifferWindowController::runHide() {
  const bool close = std::exchange(pendingHideIsClose_, false);
  if (!panel_->get_visible() || hideIsHeldBack()) return;
  if (!close && panel_->is_active()) return;
  hideNow();
}

bool SnifferWindowController::hideIsHeldBack() const {
  return modalGuard_.isRaised() || hasTransientWindowShowing();
}

bool SnifferWindowController::hasTransientWindowShowing() const {
  GList* windows = gtk_window_list_toplevels();
  bool showing = false;
  for (GList* item = windows; item && !showing; item = item->next) {
    auto* window = static_cast<GtkWindow*>(item->data);
    showing = gtk_widget_get_visible(GTK_WIDGET(window)) && isTransientFor(window, panel_->gobj());
  }
  g_list_free(windows);
  return showing;
}

void SnifferWindowController::hideNow() {
  pendingHide_.cancel();
  const Lifetime::Token token = lifetime_.token();
  services_.notifications.post(NotificationName::snifferWindowDidClose);
  if (!token) return;
  if (content_) content_->pauseAllMedia();
  if (!token) return;
  sizeSave_.cancel();
  saveSize();
  panel_->set_visible(false);
}

void SnifferWindowController::saveSize() {
  int width = 0;
  int height = 0;
  panel_->get_default_size(width, height);
  const SnifferPanelSize size{width, height};
  if (width <= 0 || height <= 0 || savedSize_ == size) return;
  savedSize_ = size;
  // The settings file is written with an fsync: never on the main loop.
  services_.persistence.submit([&defaults = services_.defaults, text = size.storedText()] {
    defaults.setString(frameDefaultsKey, text);
  });
}
