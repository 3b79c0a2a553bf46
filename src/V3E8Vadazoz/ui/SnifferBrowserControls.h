#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "V3E8Vadazoz/engine/SnifferManager.h"
#include "V3E8Vadazoz/engine/SnifferProxyManager.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "V3E8Vadazoz/ui/SnifferPopover.h"
#include "V3E8Vadazoz/ui/SnifferWebListFiles.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "platform/Url.h"
#include "toolkit/Alert.h"
#include "toolkit/EntryTextBinding.h"
#include "toolkit/ModalGuard.h"
#include "toolkit/PlainTooltip.h"

// The finder's two-row toolbar between the tabs and the page: the address
// row (the address field with its clear button and star, "Go", "Web List"
// with the number of favourites) and the navigation row (back, forward,
// reload, the loading spinner, the page's error, "Save Site", the proxy's
// and the ad blocker's switches with their settings popovers).
//
// It keeps no browsing state: it shows the selected tab's manager, handed
// to it again whenever another tab is selected, and the shared services,
// and every input is one call into them. Values it shows are never handed
// back as input. Its own state is which popover shows and the star's short
// pulse after a click. Every popover and alert it opens raises the finder's
// modal guard. Outside text (addresses, errors) is shown as plain text.
//
// Main thread only. The manager, the services and the guard must outlive
// the toolbar, or (for a manager) the next setManager().
class SnifferBrowserControls final : public Gtk::Box {
public:
  struct Services {
    SnifferSavedWebsiteStore& websites;
    SnifferAdBlocker& adBlocker;
    SnifferProxyManager& proxy;
    // The web list's import and export panels, which raise the finder's
    // modal guard while they show.
    FileChooser& openPanel;
    SaveFileChooser& savePanel;
    // Raised by the toolbar's popovers and alerts.
    ModalGuard& modalGuard;
    Scheduler& scheduler = Scheduler::main();
  };
  // Opens an address in a new tab.
  using OpenInNewTab = std::function<void(const Url& url)>;

  static constexpr const char* addressPlaceholder = "Enter a website URL (for example: https://example.com)";
  // The free strip the address field leaves at its end for the buttons
  // inside it.
  static constexpr int stripForClearAndStar = 54;
  static constexpr int stripForClear = 26;
  // How long the star stays enlarged after a click.
  static constexpr Scheduler::Duration starPulse{1200};
  static constexpr const char* adBlockerOnTooltip = "Ad Blocker: A\u00e7\u0131k (Reklamlar engelleniyor)";
  static constexpr const char* adBlockerOffTooltip = "Ad Blocker: Kapal\u0131 (A\u00e7mak i\u00e7in t\u0131klay\u0131n)";

  SnifferBrowserControls(SnifferManager& manager, Services services, OpenInNewTab onOpenInNewTab);
  ~SnifferBrowserControls() override;

  // Shows another tab's manager; nothing of the previous one stays bound.
  void setManager(SnifferManager& manager);
  SnifferManager& manager() const { return *manager_; }

  // Whether the address, trimmed, is one the saved-website store takes: an
  // http or https address, "https://" put in front when it names no scheme.
  static bool hasValidAddress(std::string_view address);
  // The strip the address field leaves for its buttons: for the clear
  // button and the star when the address is valid, else for the clear
  // button when any text is typed (spaces count), else none.
  static int addressStripWidth(std::string_view address);

  Gtk::Entry& addressField() { return *addressField_; }
  Gtk::Button& clearButton() { return *clearButton_; }
  Gtk::Button& starButton() { return *starButton_; }
  Gtk::Image& starSymbol() { return *starSymbol_; }
  const PlainTooltip& starTooltip() const { return *starTooltip_; }
  bool isStarPulsing() const { return justSaved_; }
  Gtk::Button& goButton() { return *goButton_; }
  Gtk::MenuButton& webListButton() { return *webListButton_; }
  Gtk::Label& favoriteCount() { return *favoriteCount_; }
  Gtk::Button& backButton() { return *backButton_; }
  Gtk::Button& forwardButton() { return *forwardButton_; }
  Gtk::Button& reloadButton() { return *reloadButton_; }
  Gtk::Spinner& spinner() { return *spinner_; }
  Gtk::Label& errorLine() { return *errorLine_; }
  Gtk::Button& saveSiteButton() { return *saveSiteButton_; }
  Gtk::Switch& proxySwitch() { return *proxySwitch_; }
  Gtk::Image& proxySymbol() { return *proxySymbol_; }
  Gtk::Label& proxyLabel() { return *proxyLabel_; }
  const PlainTooltip& proxyTooltip() const { return *proxyTooltip_; }
  Gtk::Switch& adBlockerSwitch() { return *adBlockerSwitch_; }
  Gtk::Image& adBlockerSymbol() { return *adBlockerSymbol_; }
  Gtk::Label& adBlockerLabel() { return *adBlockerLabel_; }
  const PlainTooltip& adBlockerTooltip() const { return *adBlockerTooltip_; }
  SnifferPopover& webListPopover() { return *webList_; }
  SnifferPopover& proxySettingsPopover() { return *proxySettings_; }
  SnifferPopover& blockListPopover() { return *blockList_; }

private:
  void buildAddressRow();
  void buildNavigationRow();
  Gtk::Box* buildSwitchGroup(Gtk::Switch*& control, Gtk::Image*& symbol, Gtk::Label*& label,
                             std::unique_ptr<PlainTooltip>& tooltip, const char* text);
  Gtk::MenuButton* buildSettingsButton(const char* iconName, const char* tooltip);
  void bindServices();
  void bindManager();
  void showAddressDependents();
  void showProxy();
  void showAdBlocker();
  void starClicked();
  void saveSiteClicked();
  std::optional<std::string> pageTitle() const;

  SnifferManager* manager_;
  Services services_;
  OpenInNewTab onOpenInNewTab_;
  Alert alert_;
  std::unique_ptr<SnifferWebListFiles> webListFiles_;
  Gtk::Entry* addressField_ = nullptr;
  std::unique_ptr<EntryTextBinding> address_;
  Gtk::Button* clearButton_ = nullptr;
  Gtk::Button* starButton_ = nullptr;
  Gtk::Image* starSymbol_ = nullptr;
  std::unique_ptr<PlainTooltip> starTooltip_;
  Gtk::Button* goButton_ = nullptr;
  Gtk::MenuButton* webListButton_ = nullptr;
  Gtk::Label* favoriteCount_ = nullptr;
  Gtk::Button* backButton_ = nullptr;
  Gtk::Button* forwardButton_ = nullptr;
  Gtk::Button* reloadButton_ = nullptr;
  Gtk::Spinner* spinner_ = nullptr;
  Gtk::Label* errorLine_ = nullptr;
  Gtk::Button* saveSiteButton_ = nullptr;
  Gtk::Switch* proxySwitch_ = nullptr;
  Gtk::Image* proxySymbol_ = nullptr;
  Gtk::Label* proxyLabel_ = nullptr;
  std::unique_ptr<PlainTooltip> proxyTooltip_;
  Gtk::Switch* adBlockerSwitch_ = nullptr;
  Gtk::Image* adBlockerSymbol_ = nullptr;
  Gtk::Label* adBlockerLabel_ = nullptr;
  std::unique_ptr<PlainTooltip> adBlockerTooltip_;
  std::unique_ptr<SnifferPopover> webList_;
  std::unique_ptr<SnifferPopover> proxySettings_;
  std::unique_ptr<SnifferPopover> blockList_;
  // The star is enlarged; each click's reset is its own job.
  bool justSaved_ = false;
  std::vector<Scheduler::Job> pulseResets_;
  // While a switch is set from its service: its change is not the user's.
  bool showingServices_ = false;
  std::vector<ScopedConnection> managerConnections_;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
