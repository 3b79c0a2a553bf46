/*
 * Builds the finder's address row and navigation row and keeps them in step with one
 * SnifferManager and the shared services. A click or typed text calls the manager or a service;
 * the new values return through bindings and are drawn by showAddressDependents(), showProxy() and
 * showAdBlocker(). The bindings to the manager sit in a list of their own, so setManager() can
 * replace them while the widgets and the service bindings stay. The widgets' handlers read
 * manager_ when they run, and so act on the manager set last.
 */
#include "V3E8Vadazoz/ui/SnifferBrowserControls.h"

#include <algorithm>
#include <utility>

#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"
#include "V3E8Vadazoz/ui/SnifferBlockListView.h"
#include "V3E8Vadazoz/ui/SnifferControlsStyle.h"
#include "V3E8Vadazoz/ui/SnifferProxySettingsView.h"
#include "V3E8Vadazoz/ui/SnifferWebListView.h"
#include "V3E8Vadazoz/ui/SnifferWidgets.h"
#include "toolkit/AccessibleName.h"

namespace {

constexpr int margin = 10;
constexpr int rowSpacing = 8;
constexpr int stripInset = 7;
constexpr int stripSpacing = 4;
constexpr int symbolSize = 14;
constexpr int smallSymbolSize = 11;
constexpr int dividerHeight = 14;

constexpr const char* proxyOnTooltip = "VPN / Proxy: Active (Bypassing blocked sites)";
constexpr const char* proxyOffTooltip = "VPN / Proxy: Off (Click to enable)";

// A button with a symbol and a text, 5 apart.
Gtk::Button* makeTextButton(const char* iconName, const char* text, Gtk::Label** label = nullptr) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  content->append(*makeSymbol(iconName, symbolSize));
  auto* title = makePlainLabel(text);
  content->append(*title);
  button->set_child(*content);
  nameByLabel(*button, *title);
  if (label) *label = title;
  return button;
}

// Swaps `off` for `on`, or the reverse, so that the two classes don't pile up on one widget. When
// the proxy takes effect, its symbol trades the secondary style for the green one.
void setStyle(Gtk::Widget& widget, const char* on, const char* off, bool isOn) {
  if (isOn) {
    swapStyleClass(widget, off, on);
  } else {
    swapStyleClass(widget, on, off);
  }
}

}  // namespace

SnifferBrowserControls::SnifferBrowserControls(SnifferManager& manager, Services services, OpenInNewTab onOpenInNewTab)
    : Gtk::Box(Gtk::Orientation::VERTICAL, rowSpacing),
      manager_(&manager),
      services_(services),
      onOpenInNewTab_(std::move(onOpenInNewTab)),
      alert_(services.scheduler) {
  SnifferControlsStyle::install();
  add_css_class("velmora-finder-controls");
  set_margin(margin);
  // The guard is set before the alert is handed to the web list's files and, later, to the block
  // list.
  alert_.setModalGuard(&services_.modalGuard);
  // Made before the address row, because the Web List popover's content is built with a reference
  // to it.
  webListFiles_ = std::make_unique<SnifferWebListFiles>(services_.websites, services_.openPanel, services_.savePanel,
                                                        alert_, *this);
  buildAddressRow();
  buildNavigationRow();
  // Both bindings follow the build steps, since their handlers write to the widgets. The service
  // handlers also read the address through manager_, which the initializer list has set already.
  bindServices();
  bindManager();
}

SnifferBrowserControls::~SnifferBrowserControls() {
  // Ends the token first, so a pulse reset still waiting in the scheduler returns before it
  // touches the star button. The connections go next, so that no signal from the manager, a
  // service or a widget reaches a view that is being taken apart.
  lifetime_.end();
  managerConnections_.clear();
  connections_.clear();
  alert_.dismiss();
}

bool SnifferBrowserControls::hasValidAddress(std::string_view address) {
  return SavedWebsiteAddress::normalized(address).has_value();
}

int SnifferBrowserControls::addressStripWidth(std::string_view address) {
  // The width kept free for the buttons laid over the field's end: both for an address that can be
  // normalized, the clear button alone for other text, and 0 for an empty field, where neither
  // shows.
  if (hasValidAddress(address)) return stripForClearAndStar;
  return address.empty() ? 0 : stripForClear;
}

void SnifferBrowserControls::buildAddressRow() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowSpacing);

  auto* area = Gtk::make_managed<Gtk::Overlay>();
  area->set_hexpand(true);
  addressField_ = Gtk::make_managed<Gtk::Entry>();
  addressField_->set_hexpand(true);
  setPlaceholderAndName(*addressField_, addressPlaceholder);
  // Typed text goes to the manager's address; the way back is address_->show() in bindManager().
  // This function reads manager_ at each call, so it needs no renewal when the manager changes.
  address_ = std::make_unique<EntryTextBinding>(*addressField_,
                                                [this](const std::string& text) { manager_->address.set(text); });
  connections_.emplace_back(addressField_->signal_activate().connect([this] { manager_->go(); }));
  area->set_child(*addressField_);

  auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, stripSpacing);
  strip->set_halign(Gtk::Align::END);
  strip->set_valign(Gtk::Align::CENTER);
  strip->set_margin_end(stripInset);
  clearButton_ = makeSymbolButton("edit-clear-symbolic", symbolSize, {"velmora-finder-secondary"});
  setTooltipAndName(*clearButton_, "Clear URL");
  connections_.emplace_back(clearButton_->signal_clicked().connect([this] { manager_->clearAddress(); }));
  strip->append(*clearButton_);
  starButton_ = makeSymbolButton("non-starred-symbolic", symbolSize);
  starButton_->add_css_class("velmora-finder-star");
  // showAddressDependents() uses this pointer without a test, so the star button's child has to
  // remain an image.
  starSymbol_ = dynamic_cast<Gtk::Image*>(starButton_->get_child());
  // Kept as an object because its text, and with it the button's name, changes whenever the
  // address becomes a favourite or stops being one.
  starTooltip_ = std::make_unique<PlainTooltip>(*starButton_, PlainTooltip::Naming::namesWidget);
  connections_.emplace_back(starButton_->signal_clicked().connect([this] { starClicked(); }));
  strip->append(*starButton_);
  area->add_overlay(*strip);
  row->append(*area);

  goButton_ = Gtk::make_managed<Gtk::Button>("Go");
  goButton_->set_use_underline(false);
  connections_.emplace_back(goButton_->signal_clicked().connect([this] { manager_->go(); }));
  row->append(*goButton_);

  webListButton_ = Gtk::make_managed<Gtk::MenuButton>();
  auto* webListContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  webListContent->append(*makeSymbol("user-bookmarks-symbolic", symbolSize, {"velmora-finder-accent"}));
  auto* webListTitle = makePlainLabel("Web List");
  webListContent->append(*webListTitle);
  favoriteCount_ = makePlainLabel("", {"velmora-finder-count", "velmora-finder-accent"});
  favoriteCount_->set_valign(Gtk::Align::CENTER);
  webListContent->append(*favoriteCount_);
  webListButton_->set_child(*webListContent);
  webListButton_->set_tooltip_text("Show Saved Websites & Visited History");
  nameByLabel(*webListButton_, *webListTitle);
  // A site chosen there closes the popover first, then opens.
  webList_ = std::make_unique<SnifferPopover>(*webListButton_, services_.modalGuard, services_.scheduler, [this] {
    // The address and the title are read when this function runs, from the manager set at that
    // time, and not when the button is built.
    return std::make_unique<SnifferWebListView>(
        manager_->address.get(), manager_->pageTitle.get(), services_.websites, *webListFiles_,
        [this](const Url& url) {
          webList_->close();
          manager_->navigate(url);
        },
        [this](const Url& url) {
          webList_->close();
          // Without a handler for new tabs the popover still closes, and nothing opens.
          if (onOpenInNewTab_) onOpenInNewTab_(url);
        });
  });
  row->append(*webListButton_);
  append(*row);
}

// Gives the proxy and the ad blocker the same layout and fills the caller's members through the
// references. The tooltip sits on the whole group, so it also covers the symbol and the text
// beside the switch.
Gtk::Box* SnifferBrowserControls::buildSwitchGroup(Gtk::Switch*& control, Gtk::Image*& symbol, Gtk::Label*& label,
                                                   std::unique_ptr<PlainTooltip>& tooltip, const char* text) {
  auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  control = Gtk::make_managed<Gtk::Switch>();
  control->add_css_class("velmora-finder-mini");
  control->set_valign(Gtk::Align::CENTER);
  group->append(*control);
  symbol = makeSymbol("network-vpn-symbolic", smallSymbolSize);
  group->append(*symbol);
  label = makePlainLabel(text, {"velmora-finder-small", "velmora-finder-medium"});
  group->append(*label);
  nameByLabel(*control, *label);
  tooltip = std::make_unique<PlainTooltip>(*group);
  return group;
}

Gtk::MenuButton* SnifferBrowserControls::buildSettingsButton(const char* iconName, const char* tooltip) {
  auto* button = Gtk::make_managed<Gtk::MenuButton>();
  button->set_has_frame(false);
  button->add_css_class("velmora-finder-icon-button");
  button->set_child(*makeSymbol(iconName, smallSymbolSize, {"velmora-finder-secondary"}));
  button->set_valign(Gtk::Align::CENTER);
  setTooltipAndName(*button, tooltip);
  return button;
}

void SnifferBrowserControls::buildNavigationRow() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  backButton_ = makeTextButton("go-previous-symbolic", "Back");
  connections_.emplace_back(backButton_->signal_clicked().connect([this] { manager_->goBack(); }));
  row->append(*backButton_);
  forwardButton_ = makeTextButton("go-next-symbolic", "Forward");
  connections_.emplace_back(forwardButton_->signal_clicked().connect([this] { manager_->goForward(); }));
  row->append(*forwardButton_);
  reloadButton_ = makeTextButton("view-refresh-symbolic", "Reload");
  connections_.emplace_back(reloadButton_->signal_clicked().connect([this] { manager_->reload(); }));
  row->append(*reloadButton_);
  spinner_ = Gtk::make_managed<Gtk::Spinner>();
  row->append(*spinner_);
  errorLine_ = makePlainLabel("", {"velmora-finder-caption", "velmora-finder-red"});
  // One line, cut with an ellipsis, so that a long message neither makes the row taller nor pushes
  // the controls after it out of place.
  errorLine_->set_single_line_mode(true);
  errorLine_->set_ellipsize(Pango::EllipsizeMode::END);
  errorLine_->set_xalign(0);
  row->append(*errorLine_);
  // An empty box that takes the spare width and so keeps "Save Site" and the switches at the row's
  // end.
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  row->append(*space);

  Gtk::Label* saveSiteLabel = nullptr;
  saveSiteButton_ = makeTextButton("non-starred-symbolic", "Save Site", &saveSiteLabel);
  saveSiteButton_->add_css_class("flat");
  saveSiteButton_->add_css_class("velmora-finder-small");
  saveSiteButton_->add_css_class("velmora-finder-secondary");
  saveSiteButton_->set_tooltip_text("Save current website to Web List");
  connections_.emplace_back(saveSiteButton_->signal_clicked().connect([this] { saveSiteClicked(); }));
  row->append(*saveSiteButton_);

  auto* proxyGroup = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  proxyGroup->set_margin_end(10);
  proxyGroup->append(*buildSwitchGroup(proxySwitch_, proxySymbol_, proxyLabel_, proxyTooltip_, "VPN / Proxy"));
  auto* proxyButton = buildSettingsButton("emblem-system-symbolic", "Configure Proxy / VPN Server (SOCKS5 / HTTP)");
  proxySettings_ = std::make_unique<SnifferPopover>(*proxyButton, services_.modalGuard, services_.scheduler, [this] {
    return std::make_unique<SnifferProxySettingsView>(services_.proxy);
  });
  proxyGroup->append(*proxyButton);
  row->append(*proxyGroup);

  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL);
  divider->set_size_request(-1, dividerHeight);
  divider->set_valign(Gtk::Align::CENTER);
  divider->set_margin_start(4);
  divider->set_margin_end(4);
  row->append(*divider);

  row->append(*buildSwitchGroup(adBlockerSwitch_, adBlockerSymbol_, adBlockerLabel_, adBlockerTooltip_, "Ad Blocker"));
  auto* blockListButton =
      buildSettingsButton("preferences-system-symbolic", "Manage Block List (Add or remove blocked domains)");
  blockList_ = std::make_unique<SnifferPopover>(*blockListButton, services_.modalGuard, services_.scheduler, [this] {
    // The view borrows alert_, which belongs to these controls and not to the popover's content,
    // so a "Clear All" question can outlast the popover. The destructor dismisses it.
    return std::make_unique<SnifferBlockListView>(services_.adBlocker, alert_);
  });
  row->append(*blockListButton);
  append(*row);

  // A switch's change flips its service's setting once, whatever the switch
  // proposes; the switch then shows the service again.
  connections_.emplace_back(proxySwitch_->property_active().signal_changed().connect([this] {
    // showProxy() moves the switch too, which sends this same signal; without this test, showing
    // the service's state would flip the setting again.
    if (showingServices_) return;
    services_.proxy.setEnabled(!services_.proxy.isEnabled.get());
    // Puts the switch back if the setting did not follow. Say the service is off and the user
    // turns the switch on: setEnabled(true) is called, and if isEnabled still reads false, the
    // switch returns to off, with showingServices_ keeping that move from counting as a click.
    showProxy();
  }));
  connections_.emplace_back(adBlockerSwitch_->property_active().signal_changed().connect([this] {
    if (showingServices_) return;
    services_.adBlocker.setEnabled(!services_.adBlocker.isEnabled.get());
    showAdBlocker();
  }));
}

void SnifferBrowserControls::bindServices() {
  // A change in the stored list can make the current address a favourite or end that, and it can
  // change the count, so everything that depends on the address is drawn again.
  connections_.emplace_back(
      services_.websites.websites.bind([this](const ImmutableList<SnifferSavedWebsite>&) { showAddressDependents(); }));
  connections_.emplace_back(services_.proxy.isEnabled.bind([this](bool) { showProxy(); }));
  connections_.emplace_back(services_.proxy.isEffective.bind([this](bool) { showProxy(); }));
  connections_.emplace_back(services_.adBlocker.isEnabled.bind([this](bool) { showAdBlocker(); }));
}

void SnifferBrowserControls::setManager(SnifferManager& manager) {
  // Setting the same manager again keeps the present bindings.
  if (&manager == manager_) return;
  // The old bindings go before the pointer moves, so a tab left behind can no longer write its
  // address, error or loading state into these widgets. The manager is held by plain pointer: it
  // has to live until another is set or this view is gone.
  managerConnections_.clear();
  manager_ = &manager;
  bindManager();
}

void SnifferBrowserControls::bindManager() {
  auto& manager = *manager_;
  managerConnections_.emplace_back(manager.address.bind([this](const std::string& text) {
    // The field takes the text first, then the buttons and the margin beside it are fitted to that
    // text. The page title has no binding here; pageTitle() reads it at the click that needs it.
    address_->show(text);
    showAddressDependents();
  }));
  managerConnections_.emplace_back(manager.canGoBack.bind([this](bool can) { backButton_->set_sensitive(can); }));
  managerConnections_.emplace_back(
      manager.canGoForward.bind([this](bool can) { forwardButton_->set_sensitive(can); }));
  managerConnections_.emplace_back(manager.isLoading.bind([this](bool loading) {
    spinner_->set_visible(loading);
    spinner_->set_spinning(loading);
  }));
  managerConnections_.emplace_back(manager.errorMessage.bind([this](const std::optional<std::string>& message) {
    errorLine_->set_text(message.value_or(""));
    // Follows whether there is a message at all, so clearing the error also frees the line's space
    // in the row.
    errorLine_->set_visible(message.has_value());
  }));
}

// Draws whatever hangs on the address or the stored list. Empty text shows no button in the field,
// text that is no valid address shows the clear button, and a valid address adds the star. "Save
// Site" joins it until the address is a favourite.
void SnifferBrowserControls::showAddressDependents() {
  const std::string& address = manager_->address.get();
  const bool valid = hasValidAddress(address);
  const bool favorite = valid && services_.websites.isFavorite(address);
  // The margin narrows the field itself, so long text ends before the buttons and does not run
  // beneath them.
  addressField_->set_margin_end(addressStripWidth(address));
  clearButton_->set_visible(!address.empty());
  starButton_->set_visible(valid);
  starSymbol_->set_from_icon_name(favorite ? "starred-symbolic" : "non-starred-symbolic");
  setStyle(*starSymbol_, "velmora-finder-yellow", "velmora-finder-secondary", favorite);
  starTooltip_->set(favorite ? "Saved in Web List (Click to unsave)" : "Save website to Web List");
  saveSiteButton_->set_visible(valid && !favorite);

  const auto& websites = services_.websites.websites.get();
  // Counts over the whole list, whatever the address: with 5 entries of which 2 are favourites the
  // badge reads 2, and with no favourites it is hidden.
  const auto favorites = std::count_if(websites.begin(), websites.end(),
                                       [](const SnifferSavedWebsite& website) { return website.isFavorite; });
  favoriteCount_->set_text(std::to_string(favorites));
  favoriteCount_->set_visible(favorites > 0);
}

// The switch and its text follow the setting, while the symbol and the tooltip follow whether the
// proxy is in effect. A proxy that is enabled but not in effect therefore shows a switch that is
// on, a grey globe and the tooltip for off.
void SnifferBrowserControls::showProxy() {
  const bool enabled = services_.proxy.isEnabled.get();
  const bool effective = services_.proxy.isEffective.get();
  // set_active() sends the change signal before it returns, so the flag needs to be up for this
  // one call and comes down right after, ready for the user's next click.
  showingServices_ = true;
  proxySwitch_->set_active(enabled);
  showingServices_ = false;
  proxySymbol_->set_from_icon_name(effective ? "network-vpn-symbolic" : "velmora-globe-symbolic");
  setStyle(*proxySymbol_, "velmora-finder-green", "velmora-finder-secondary", effective);
  setStyle(*proxyLabel_, "velmora-finder-primary", "velmora-finder-secondary", enabled);
  proxyTooltip_->set(effective ? proxyOnTooltip : proxyOffTooltip);
}

// The ad blocker is drawn from isEnabled alone, so its switch, symbol, text and tooltip change
// together.
void SnifferBrowserControls::showAdBlocker() {
  const bool enabled = services_.adBlocker.isEnabled.get();
  showingServices_ = true;
  adBlockerSwitch_->set_active(enabled);
  showingServices_ = false;
  // Replaces the proxy symbol that buildSwitchGroup() puts into both groups.
  adBlockerSymbol_->set_from_icon_name("security-high-symbolic");
  setStyle(*adBlockerSymbol_, "velmora-finder-blue", "velmora-finder-secondary", enabled);
  setStyle(*adBlockerLabel_, "velmora-finder-primary", "velmora-finder-secondary", enabled);
  adBlockerTooltip_->set(enabled ? adBlockerOnTooltip : adBlockerOffTooltip);
}

std::optional<std::string> SnifferBrowserControls::pageTitle() const {
  const std::string& title = manager_->pageTitle.get();
  // An empty title becomes no title, so the store can tell a page without one from a page that has
  // a name.
  if (title.empty()) return std::nullopt;
  return title;
}

void SnifferBrowserControls::starClicked() {
  services_.websites.toggleFavorite(manager_->address.get(), pageTitle());
  // Set by every click on the star, whether it saved the address or took it off the favourites;
  // the pulse runs in both cases.
  justSaved_ = true;
  starButton_->remove_css_class("velmora-finder-reset");
  starButton_->add_css_class("velmora-finder-pulse");
  // Each click's reset runs 1.2 s after it, never cancelled: two clicks a
  // second apart end the pulse 1.2 s after the first.
  std::erase_if(pulseResets_, [](const Scheduler::Job& job) { return !job.isPending(); });
  pulseResets_.push_back(services_.scheduler.schedule(starPulse, [this, token = lifetime_.token()] {
    // The token is copied into the job, so it can be tested even when this view has gone; nothing
    // reached through `this` may come before the test.
    if (!token) return;
    justSaved_ = false;
    starButton_->add_css_class("velmora-finder-reset");
    starButton_->remove_css_class("velmora-finder-pulse");
  }));
}

void SnifferBrowserControls::saveSiteClicked() {
  // Saves and doesn't toggle, unlike the star. showAddressDependents() offers this button for a
  // valid address that is no favourite yet, and hides it once the saved entry is one.
  services_.websites.save(manager_->address.get(), pageTitle(), true);
}
