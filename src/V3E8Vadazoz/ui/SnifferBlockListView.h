#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/stack.h>

#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "V3E8Vadazoz/ui/SnifferBlockListFilter.h"
#include "V3E8Vadazoz/ui/SnifferDomainRow.h"
#include "V3E8Vadazoz/ui/SnifferRowList.h"
#include "V3E8Vadazoz/ui/SnifferSearchRow.h"
#include "platform/ScopedConnection.h"
#include "toolkit/Alert.h"
#include "toolkit/EntryTextBinding.h"

// The ad blocker's domain list in the toolbar's popover: a field to add a
// domain, a search over the list, a delete button per domain, "Clear All"
// behind a confirmation. It keeps no list of its own: every change goes
// through the ad blocker, which stores it at once. Domains are shown as
// plain text. Main thread only; the ad blocker and the alert (which raises
// the finder's modal guard) must outlive the view.
class SnifferBlockListView final : public Gtk::Box {
public:
  static constexpr int width = 380;
  static constexpr int height = 440;
  static constexpr const char* addPlaceholder = "Add domain (e.g. doubleclick.net)";
  static constexpr const char* rejectedCaption =
      "Enter a valid domain (e.g. ads.example.com) not already in the list.";
  static constexpr const char* noMatchText = "No matching domains found.";
  static constexpr const char* emptyTitle = "No domains in Block List.";
  static constexpr const char* emptyDetail =
      "You can add specific ad, tracker, or popup domains above whenever you wish.";

  enum AlertResponse { cancel = 1, clearAll = 2 };

  SnifferBlockListView(SnifferAdBlocker& adBlocker, Alert& alert);

  // "N Domains", never singular.
  static std::string countText(std::size_t count);

  Gtk::Label& countBadge() { return *countBadge_; }
  Gtk::Entry& addField() { return *addField_; }
  Gtk::Button& addButton() { return *addButton_; }
  Gtk::Label& errorCaption() { return *errorCaption_; }
  Gtk::Box& searchArea() { return *searchArea_; }
  Gtk::Entry& searchField() { return searchRow_->field(); }
  Gtk::Button& searchClearButton() { return searchRow_->clearButton(); }
  Gtk::Stack& content() { return *content_; }
  Gtk::Label& emptyTitleLabel() { return *emptyTitle_; }
  Gtk::Label& emptyDetailLabel() { return *emptyDetail_; }
  Gtk::Button& clearAllButton() { return *clearAllButton_; }
  // The domains the list shows, in order.
  std::vector<std::string> shownDomains() const;
  // What the delete button of the row showing `domain` does.
  void deleteDomain(const std::string& domain) { adBlocker_.removeDomain(domain); }

private:
  void buildHeader();
  void buildAddArea();
  void buildSearchArea();
  void buildContent();
  void buildFooter();
  void addDomain();
  void confirmClearAll();
  void domainsChanged();
  void showFiltered();

  SnifferAdBlocker& adBlocker_;
  Alert& alert_;
  SnifferBlockListFilter filter_;
  std::string searchText_;
  Gtk::Label* countBadge_ = nullptr;
  Gtk::Entry* addField_ = nullptr;
  Gtk::Button* addButton_ = nullptr;
  Gtk::Label* errorCaption_ = nullptr;
  Gtk::Box* searchArea_ = nullptr;
  SnifferSearchRow* searchRow_ = nullptr;
  Gtk::Stack* content_ = nullptr;
  Gtk::Label* emptyTitle_ = nullptr;
  Gtk::Label* emptyDetail_ = nullptr;
  Gtk::Button* clearAllButton_ = nullptr;
  // Positions in the domains of the ones shown.
  std::vector<std::size_t> shown_;
  std::unique_ptr<SnifferRowList<SnifferDomainRow>> rows_;
  std::vector<ScopedConnection> connections_;
};
