#include "V3E8Vadazoz/ui/SnifferView.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

#include <gdkmm/display.h>
#include <gdkmm/frameclock.h>
#include <gtk/gtk.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>

#include "V3E8Vadazoz/ui/SnifferDetectedStreamsPane.h"
#include "toolkit/ApplicationStyle.h"
#include "toolkit/FinderWebView.h"
#include "toolkit/NativeSaveFileChooser.h"

namespace {

void installStyle() {
  static bool installed = false;
  if (installed || !Gdk::Display::get_default()) return;
  installed = true;
  ApplicationStyle::addStyleSheet("finder-tabs.css");
}

// The pane's place until a pane is given: empty, of the pane's size.
class EmptyStreamsPane final : public SnifferStreamsPane {
public:
  Gtk::Widget& widget() override { return box_; }
  void setMonitor(SnifferNetworkMonitor&) override {}

private:
  Gtk::Box box_;
};

// What the panel holds: the view and what the view needs that the panel's
// controller does not have.
class PanelContent final : public SnifferPanelContent {
public:
  PanelContent(SnifferWindowController& controller, SnifferWindowPort::OpenStream onOpenStream,
               MakeSnifferStreamsPane makePane)
      : websites_(controller.services().defaults, controller.services().persistence, controller.services().scheduler),
        savePanel_(*controller.panel()),
        view_({websites_, controller.services().fileChooser, savePanel_, controller.modalGuard(),
               controller.services().scheduler, controller.services().notifications},
              std::move(onOpenStream),
              makePane ? std::move(makePane) : SnifferDetectedStreamsPane::maker(controller)) {
    savePanel_.setModalGuard(&controller.modalGuard());
  }

  Gtk::Widget& widget() override { return view_; }
  void pauseAllMedia() override { view_.pauseAllMedia(); }

private:
  SnifferSavedWebsiteStore websites_;
  NativeSaveFileChooser savePanel_;
  SnifferView view_;
};

}  // namespace

SnifferWindowController::MakeContent SnifferView::panelContent(MakeSnifferStreamsPane makePane) {
  return [makePane = std::move(makePane)](SnifferWindowController& controller,
                                          SnifferWindowPort::OpenStream onOpenStream)
             -> std::unique_ptr<SnifferPanelContent> {
    return std::make_unique<PanelContent>(controller, std::move(onOpenStream), makePane);
  };
}

SnifferView::SnifferView(Services services, SnifferWindowPort::OpenStream onOpenStream,
                         MakeSnifferStreamsPane makePane)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), services_(services), onOpenStream_(std::move(onOpenStream)) {
  installStyle();
  add_css_class("velmora-finder-view");
  // Drawn from the second frame on.
  set_opacity(0.0);
  set_size_request(SnifferWindowController::minimumPanelWidth, SnifferWindowController::minimumPanelHeight);

  strip_.add_css_class("velmora-finder-tab-strip");
  strip_.set_valign(Gtk::Align::CENTER);
  strip_.set_margin_start(10);
  strip_.set_margin_end(10);
  strip_.set_margin_top(6);
  strip_.set_margin_bottom(6);
  // Scrolls by wheel and touch, without bars.
  tabScroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
  tabScroller_.set_hexpand(true);
  tabScroller_.set_child(tabButtons_);
  tabButtons_.set_valign(Gtk::Align::CENTER);
  auto* newTabContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  auto* plus = Gtk::make_managed<Gtk::Image>();
  plus->set_from_icon_name("list-add-symbolic");
  newTabContent->append(*plus);
  newTabContent->append(*Gtk::make_managed<Gtk::Label>(newTabLabel));
  newTab_.set_child(*newTabContent);
  newTab_.add_css_class("suggested-action");
  newTab_.add_css_class("velmora-finder-new-tab");
  newTab_.set_tooltip_text(newTabTooltip);
  newTab_.set_size_request(-1, 26);
  newTab_.set_valign(Gtk::Align::CENTER);
  newTab_.signal_clicked().connect([this] { addTab(); });
  strip_.append(tabScroller_);
  strip_.append(newTab_);
  append(strip_);
  append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  append(controlsSlot_);
  append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  // The floor gives the web area its size; the tabs' views lie over it.
  webAreaFloor_.set_size_request(-1, minimumWebAreaHeight);
  webAreaFloor_.set_vexpand(true);
  webAreaFloor_.set_hexpand(true);
  webArea_.set_child(webAreaFloor_);
  // The pane comes after the first frame, which then has less to draw.
  makePane_ = std::move(makePane);
  pane_ = std::make_unique<EmptyStreamsPane>();
  split_.set_start_child(webArea_);
  split_.set_end_child(pane_->widget());
  split_.set_resize_start_child(true);
  split_.set_shrink_start_child(false);
  split_.set_resize_end_child(false);
  split_.set_shrink_end_child(false);
  split_.set_vexpand(true);
  append(split_);
  connections_.emplace_back(expansion_.isExpanded.bind([this](bool) { applyExpansion(); }));
  connections_.emplace_back(split_.property_max_position().signal_changed().connect([this] { keepPaneSize(); }));
  connections_.emplace_back(split_.property_position().signal_changed().connect([this] { keepPaneSize(); }));

  // In the capture phase, before a page or a field can take the keys.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  shortcuts->set_scope(Gtk::ShortcutScope::MANAGED);
  shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(newTabTrigger),
                                                Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                  addTab();
                                                  return true;
                                                })));
  add_controller(shortcuts);

  panelHidden_ = services_.notifications.addObserver(NotificationName::snifferWindowDidClose,
                                                     [this](const Notification&) { pauseAllMedia(); });
  connections_.emplace_back(signal_map().connect([this] {
    if (startUp_ != StartUp::engineRequested) waitForNextFrame();
  }));
  // A new surface has a frame clock of its own; the next map waits on it.
  connections_.emplace_back(signal_unrealize().connect([this] { stopWaitingForFrame(); }));
  // A hidden panel paints no frames: what is left of the first showing goes
  // on over turns, so the panel comes back with its first tab.
  connections_.emplace_back(signal_unmap().connect([this] {
    if (!frameHandler_) return;
    stopWaitingForFrame();
    waitForNextFrame();
  }));
}

SnifferView::~SnifferView() {
  lifetime_.end();
  stopWaitingForFrame();
  if (paneTick_) split_.remove_tick_callback(paneTick_);
  connections_.clear();
  // Each view leaves the web area, and each caption its manager, before
  // the tab goes.
  for (auto& entry : tabs_) {
    tabButtons_.remove(*entry.button);
    webArea_.remove_overlay(entry.tab->webView());
  }
  tabs_.clear();
  gtk_paned_set_end_child(split_.gobj(), nullptr);
}

// The panel's first showing is spread over frames and turns, each short (a
// software renderer compiles its code for each new kind of drawing): the
// first frame empty, then the strip and the web area's place, then the
// pane; then WebKit's module is
// loaded, which maps a few hundred libraries: off the main loop, and only
// once those frames are drawn, because a frame that starts a thread (a font,
// an icon, the GL driver) would wait on the dynamic loader's lock for the
// whole load. Then the web services, the first tab and its toolbar, a turn
// each.
void SnifferView::continueStartUp() {
  switch (startUp_) {
    case StartUp::waitingForFirstFrame:
      startUp_ = StartUp::contentShown;
      set_opacity(1.0);
      waitForNextFrame();
      return;
    case StartUp::contentShown:
      startUp_ = StartUp::paneMade;
      if (makePane_) {
        if (auto pane = makePane_(expansion_, onOpenStream_)) {
          // The placeholder leaves the split before it goes.
          split_.set_end_child(pane->widget());
          pane_ = std::move(pane);
          applyExpansion();
          waitForNextFrame();
          return;
        }
      }
      [[fallthrough]];
    case StartUp::paneMade:
      startUp_ = StartUp::engineRequested;
      FinderWebView::prepareEngine(services_.scheduler, [this, token = lifetime_.token()] {
        if (token) makeFirstTab();
      });
      return;
    case StartUp::engineRequested: return;
  }
}

void SnifferView::waitForNextFrame() {
  if (frameHandler_) return;
  if (!get_mapped()) {
    services_.scheduler.post([this, token = lifetime_.token()] {
      if (token) continueStartUp();
    });
    return;
  }
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock) return;
  frameClock_ = GObjectPtr<GdkFrameClock>::ref(clock);
  frameHandler_ = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                     auto* view = static_cast<SnifferView*>(data);
                                     view->stopWaitingForFrame();
                                     view->continueStartUp();
                                   }),
                                   this);
}

void SnifferView::stopWaitingForFrame() {
  if (frameHandler_) g_signal_handler_disconnect(frameClock_.get(), frameHandler_);
  frameHandler_ = 0;
  frameClock_.reset();
}

void SnifferView::makeFirstTab() {
  SnifferWebServices::shared();
  services_.scheduler.post([this, token = lifetime_.token()] {
    if (!token) return;
    if (tabs_.empty()) addTab();
    services_.scheduler.post([this, token] {
      if (token) makeControls();
    });
  });
}

void SnifferView::makeControls() {
  if (controls_ || tabs_.empty()) return;
  controls_ = std::make_unique<SnifferBrowserControls>(
      selectedTab().manager(),
      SnifferBrowserControls::Services{services_.websites, SnifferWebServices::shared().adBlocker(),
                                       SnifferWebServices::shared().proxy(), services_.openPanel,
                                       services_.savePanel, services_.modalGuard, services_.scheduler},
      [this](const Url& address) { addTab(address); });
  controlsSlot_.append(*controls_);
}

std::size_t SnifferView::selectedIndex() const {
  return indexOf(selectedID_).value_or(0);
}

std::optional<std::size_t> SnifferView::indexOf(std::uint64_t id) const {
  for (std::size_t index = 0; index < tabs_.size(); ++index) {
    if (tabs_[index].id == id) return index;
  }
  return std::nullopt;
}

void SnifferView::addTab(const std::optional<Url>& url) {
  const std::uint64_t id = nextID_++;
  auto tab = std::make_unique<SnifferTab>(services_.scheduler, services_.websites);
  auto* button = Gtk::make_managed<SnifferTabButton>(
      tab->manager(),
      [this, id] {
        if (const auto index = indexOf(id)) selectTab(*index);
      },
      [this, id] {
        if (const auto index = indexOf(id)) closeTab(*index);
      });
  tabButtons_.append(*button);
  webArea_.add_overlay(tab->webView());
  tabs_.push_back({id, std::move(tab), button});
  selectedID_ = id;
  showSelection();
  if (url) {
    // Once the new tab's view has had its turn to settle.
    services_.scheduler.post([this, id, address = *url, token = lifetime_.token()] {
      if (!token) return;
      if (const auto index = indexOf(id)) tabs_[*index].tab->manager().navigate(address);
    });
  }
}

void SnifferView::selectTab(std::size_t index) {
  if (index >= tabs_.size() || tabs_[index].id == selectedID_) return;
  selectedID_ = tabs_[index].id;
  showSelection();
  for (std::size_t other = 0; other < tabs_.size(); ++other) {
    if (other != index) tabs_[other].tab->manager().pauseMedia();
  }
}

void SnifferView::closeTab(std::size_t index) {
  if (index >= tabs_.size()) return;
  SnifferTab& tab = *tabs_[index].tab;
  // Its page and media stop, and its streams go, before the tab does.
  tab.manager().clearAddress();
  tab.networkMonitor().removeAllStreams();
  const bool wasSelected = tabs_[index].id == selectedID_;
  tabButtons_.remove(*tabs_[index].button);
  webArea_.remove_overlay(tab.webView());
  tab.takeDown();
  tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(index));
  if (tabs_.empty()) {
    addTab();
    return;
  }
  if (wasSelected) {
    selectedID_ = tabs_[std::min(index, tabs_.size() - 1)].id;
    showSelection();
  }
}

void SnifferView::pauseAllMedia() {
  for (auto& entry : tabs_) entry.tab->manager().pauseMedia();
}

void SnifferView::showSelection() {
  const std::size_t selected = selectedIndex();
  for (std::size_t index = 0; index < tabs_.size(); ++index) {
    const bool shown = index == selected;
    FinderWebView& view = tabs_[index].tab->webView();
    view.set_opacity(shown ? 1.0 : 0.0);
    view.set_can_target(shown);
    view.set_can_focus(shown);
    tabs_[index].button->setSelected(shown);
  }
  SnifferTab& tab = *tabs_[selected].tab;
  // Keys must not go on into a page no longer shown.
  if (auto* root = get_root(); root && root->get_focus()) {
    Gtk::Widget* focus = root->get_focus();
    for (const auto& entry : tabs_) {
      if (entry.tab.get() != &tab && focus->is_ancestor(entry.tab->webView())) {
        if (!tab.webView().child_focus(Gtk::DirectionType::TAB_FORWARD)) root->unset_focus();
        break;
      }
    }
  }
  if (controls_) controls_->setManager(tab.manager());
  pane_->setMonitor(tab.networkMonitor());
}

double SnifferView::easeInOut(double time) {
  if (time <= 0) return 0;
  if (time >= 1) return 1;
  // The curve from (0, 0) to (1, 1) through the control points (0.42, 0)
  // and (0.58, 1): its parameter for `time` found by halving, as its x
  // grows with it.
  const auto coordinate = [](double s, double first, double second) {
    const double rest = 1 - s;
    return 3 * rest * rest * s * first + 3 * rest * s * s * second + s * s * s;
  };
  double low = 0;
  double high = 1;
  for (int step = 0; step < 40; ++step) {
    const double middle = (low + high) / 2;
    (coordinate(middle, 0.42, 0.58) < time ? low : high) = middle;
  }
  return coordinate((low + high) / 2, 0, 1);
}

void SnifferView::applyExpansion() {
  const bool expanded = expansion_.isExpanded.get();
  const bool changed = shownExpanded_ && *shownExpanded_ != expanded;
  shownExpanded_ = expanded;
  if (changed && splitPlaced_ && split_.get_mapped() && split_.get_height() > 0) {
    animatePane(expanded);
    return;
  }
  settlePane();
}

void SnifferView::settlePane() {
  const bool expanded = expansion_.isExpanded.get();
  pane_->widget().set_size_request(-1, expanded ? minimumPaneHeight : collapsedPaneHeight);
  if (expanded && splitPlaced_) {
    // Back to the pane's ideal height, as far as the web area allows.
    const int height = split_.get_height();
    if (height > 0) split_.set_position(std::max(minimumWebAreaHeight, height - idealPaneHeight));
  }
  keepPaneSize();
}

void SnifferView::animatePane(bool expanded) {
  const int height = split_.get_height();
  paneMotion_ = PaneMotion{split_.get_position(),
                           expanded ? std::max(minimumWebAreaHeight, height - idealPaneHeight)
                                    : height - collapsedPaneHeight,
                           std::nullopt};
  // The pane passes through heights below its smallest on the way.
  pane_->widget().set_size_request(-1, collapsedPaneHeight);
  split_.set_shrink_end_child(true);
  if (paneTick_ == 0) {
    paneTick_ = split_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      return stepPane(clock->get_frame_time());
    });
  }
}

bool SnifferView::stepPane(std::int64_t frameTime) {
  PaneMotion& motion = *paneMotion_;
  // Timed from the first frame it draws, so that frame shows where it starts.
  if (!motion.startTime) motion.startTime = frameTime;
  const double elapsed = static_cast<double>(frameTime - *motion.startTime) /
                         static_cast<double>(std::chrono::microseconds(expansionDuration).count());
  const double progress = easeInOut(std::min(1.0, elapsed));
  split_.set_position(motion.from + static_cast<int>(std::lround((motion.to - motion.from) * progress)));
  if (elapsed < 1) return true;
  paneTick_ = 0;
  paneMotion_.reset();
  split_.set_shrink_end_child(false);
  settlePane();
  return false;
}

void SnifferView::keepPaneSize() {
  if (paneMotion_) return;
  const int largest = split_.property_max_position().get_value();
  if (largest <= 0) return;
  if (!splitPlaced_) {
    splitPlaced_ = true;
    if (expansion_.isExpanded.get()) {
      split_.set_position(std::max(0, largest - (idealPaneHeight - minimumPaneHeight)));
      return;
    }
  }
  // Collapsed, the pane keeps exactly its strip, however the split is dragged.
  if (!expansion_.isExpanded.get() && split_.get_position() != largest) split_.set_position(largest);
}
